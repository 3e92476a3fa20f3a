// A printer device context's own state: the driver's settings and page geometry, the page
// surface drawn at full device resolution, the bands of a banding driver, the abort procedure,
// and the job it prints in the session's spool (see PrintSpool).
//
// The page is always one surface of the whole printable area; a graphics band is the page seen
// through the band's rectangle (the context's visible region). A driver's text band, the whole
// page handed out first, is drawn onto a layer of its own that joins the page as ink when the
// page is complete: a program that draws only text there and only graphics in the strips (as
// BANDINFO tells it) gets both, and one that draws everything in every band gets each pixel
// drawn once on either surface, so even drawing that inverts what is there comes out as on the
// page drawn whole. A banding driver's job that never asks for bands is banded by GDI itself
// when the page ends: it pays the transfer of every band all the same.
//
// Sending a page or band to the port takes the port's transfer time, a wait of the printing
// task on the clock during which the abort procedure is called before the transfer and every
// 100 ms of it. Its 0 cancels the job: nothing reaches the port, later page and band calls
// answer SP_APPABORT, and ENDDOC or ABORTDOC only end it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "w16/printer_device.h"
#include "gdi/device_context.h"
#include "gdi/geometry.h"
#include "gdi/print_spool.h"
#include "gdi/surface.h"

namespace w16 {
class Session;
}

namespace w16::gdi {

// The 12-byte record of BANDINFO.
struct BandInfo {
    int16_t graphics = 0;
    int16_t text = 0;
    int16_t left = 0, top = 0, right = 0, bottom = 0;
};
static_assert(sizeof(BandInfo) == 12);

class PrinterDc final : public DcExtension {
public:
    // CreateDC and CreateIC for a printer driver: the settings come from the profile, merged
    // with `init_data` (a DEVMODE) when given. 0 for a driver that is not installed, a port that
    // the profile does not list, or settings the driver refuses.
    static uint16_t create(Session& session, DcKind kind, const char* driver, const char* device,
                           const char* output, const void* init_data);
    // The printer state of a context, or null when it is no printer context.
    static PrinterDc* of(Session& session, uint16_t hdc);

    PrinterDc(Session& session, std::string driver, std::string device, std::string port,
              const DEVMODE& settings, const W16PRINTERGEOMETRY& geometry);
    void on_delete(DeviceContext& dc) override;
    bool may_delete() const override { return !m_sending; }
    std::optional<int> take_drawing_fault(const char* call) override;

    const W16PRINTERGEOMETRY& geometry() const { return m_geometry; }
    bool bands() const { return m_geometry.cyBand > 0; }

    // The document and page calls; each answers the API's result.
    short set_abort_proc(ABORTPROCPTR proc);
    short start_doc(std::string name, const char* output);
    short start_page();
    short end_page(PrintFault fault);
    short end_doc();
    short abort_doc();
    // After EndDoc or AbortDoc has been recorded: the context is free for another job.
    void close_job();
    short next_band(Rect& band);
    short band_info(const BandInfo* in, BandInfo* out);
    short set_copy_count(short wanted);
    short flush_output();

    // Every escape and document call goes into the running job's list (or is kept for the next
    // job when none runs).
    void record(const char* name, int escape, short result);

private:
    void attach(DeviceContext& dc);
    // The session's spool; a context is made only when there is one, and it lasts the session.
    PrintSpool& spool() const;
    bool running() const;
    void end_job(JobState state, short status = 0);
    std::vector<Rect> band_sequence() const;
    void new_page();
    // Puts the text band's layer onto the page as ink: a dot inked on either is inked.
    void join_text_layer();
    bool is_text_band(int index, size_t band_count) const;
    // Drawing goes into the band: the text layer for the text band, else the page; clipped to
    // the band's rectangle either way.
    void draw_into_band(const Rect& band, bool text_band);
    // The page leaves for the port: `transfers` times the port's transfer time, each transfer
    // waiting first while Print Manager holds the job or its printer. 1, or the code the job
    // stopped with: SP_APPABORT when the abort procedure cancelled it, SP_USERABORT when the
    // user deleted it.
    short send(int transfers);
    bool call_abort_proc();
    void cancel();
    short finish_page();
    short refuse() const; // SP_APPABORT for a cancelled job, SP_ERROR without a running one

    Session& m_session;
    uint16_t m_hdc = 0;
    DeviceContext* m_dc = nullptr;
    std::string m_driver;
    std::string m_device;
    std::string m_port;
    DEVMODE m_settings;
    W16PRINTERGEOMETRY m_geometry;
    Surface m_page;
    Surface m_text_layer; // the text band's drawing; empty when the page had no text band
    ABORTPROCPTR m_abort_proc = nullptr;
    int m_job = 0;
    std::vector<PrintCall> m_pending;
    int m_band = -1; // the band being drawn, -1 outside the band sequence
    bool m_sending = false;
};

} // namespace w16::gdi
