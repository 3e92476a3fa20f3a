#include "gdi/printer_dc.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "kernel/ansi_text.h"
#include "kernel/instance.h"
#include "kernel/loader.h"
#include "kernel/module.h"
#include "kernel/module_image.h"
#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "kernel/task.h"
#include "kernel/verify.h"
#include "w16/api_kernel.h"
#include "w16/api_dialogs.h"
#include "w16/api_files.h"

namespace w16::gdi {

namespace {

constexpr int kAbortInterval = 100; // ms between two calls of the abort procedure

// A port can be printed to when WIN.INI lists it under [ports], as the Control Panel keeps it.
bool port_configured(const std::string& port) {
    char value[8];
    static const char kMissing[] = "\x01";
    GetProfileString("ports", port.c_str(), kMissing, value, sizeof value);
    return std::strcmp(value, kMissing) != 0;
}

// The driver module's settings and page for one device and port, asked through its own
// entries; the module is let go again at once, since a context needs nothing more of it.
struct DriverAnswer {
    DEVMODE settings{};
    W16PRINTERGEOMETRY geometry{};
    std::string module;
};

std::optional<DriverAnswer> ask_driver(Session& session, const std::string& driver,
                                       const std::string& device, const std::string& port,
                                       const void* init_data) {
    Loader& loader = Loader::of(session);
    std::string file = ansi::upper(driver);
    if (file.find('.') == std::string::npos)
        file += ".DRV";
    std::string path = loader.search_file(file, "", false);
    if (path.empty())
        return std::nullopt;
    ModuleResult<uint16_t> loaded = loader.load_library(path);
    if (!loaded)
        return std::nullopt;
    uint16_t handle = loaded.value();
    std::optional<DriverAnswer> answer;
    Instance* instance = loader.instance_of(handle);
    const W16Export* mode =
        instance && instance->image() ? instance->image()->find_export("ExtDeviceMode") : nullptr;
    const W16Export* geometry = instance && instance->image()
                                    ? instance->image()->find_export(W16_PRINTER_GEOMETRY_EXPORT)
                                    : nullptr;
    if (mode && geometry) {
        auto ext_device_mode = reinterpret_cast<LPFNDEVMODE>(mode->entry);
        auto page_geometry = reinterpret_cast<W16PRINTERGEOMETRYPTR>(geometry->entry);
        DriverAnswer a;
        std::string device_text = device, port_text = port;
        auto* init = static_cast<LPDEVMODE>(const_cast<void*>(init_data));
        short result =
            ext_device_mode(0, handle, &a.settings, device_text.data(), port_text.data(), init,
                            nullptr, static_cast<WORD>(DM_COPY | (init ? DM_MODIFY : 0)));
        if (result == IDOK && page_geometry(&a.settings, &a.geometry) && a.geometry.cxPage > 0 &&
            a.geometry.cyPage > 0) {
            Module* module = loader.module_of(handle);
            a.module = module ? module->name() : ansi::upper(driver);
            answer = a;
        }
    }
    loader.free_library(handle);
    return answer;
}

// CreateDC and CreateIC with a printer driver come here.
const bool s_factory_registered = [] {
    register_printer_dc_factory(&PrinterDc::create);
    return true;
}();

} // namespace

uint16_t PrinterDc::create(Session& session, DcKind kind, const char* driver, const char* device,
                           const char* output, const void* init_data) {
    if (!driver || !*driver || !device || !*device || !output || !*output)
        return 0;
    if (!print_spool(session))
        return 0;
    std::string port = printer_port_name(output);
    if (!port_configured(port))
        return 0;
    std::optional<DriverAnswer> answer = ask_driver(session, driver, device, port, init_data);
    if (!answer)
        return 0;
    const W16PRINTERGEOMETRY& g = answer->geometry;
    PixelFormat format = g.fColor ? PixelFormat::Rgb24 : PixelFormat::Mono1;
    DeviceCaps caps =
        DeviceCaps::printer(g.cxPage, g.cyPage, g.xDpi, g.yDpi, format,
                            g.cyBand > 0 ? DeviceCaps::Banding::Yes : DeviceCaps::Banding::No);
    auto extension =
        std::make_unique<PrinterDc>(session, answer->module, device, port, answer->settings, g);
    PrinterDc* printer = extension.get();
    auto dc = std::make_unique<DeviceContext>(session, kind, caps, nullptr);
    DeviceContext* raw = dc.get();
    dc->set_dither_to_mono(!g.fColor);
    dc->set_extension(std::move(extension));
    uint16_t handle = add_device_context(session, std::move(dc));
    if (!handle)
        return 0;
    printer->m_hdc = handle;
    printer->attach(*raw);
    return handle;
}

PrinterDc* PrinterDc::of(Session& session, uint16_t hdc) {
    DeviceContext* dc = find_device_context(session, hdc);
    if (!dc || (dc->dc_kind() != DcKind::Printer && dc->dc_kind() != DcKind::Info))
        return nullptr;
    return dynamic_cast<PrinterDc*>(dc->extension());
}

PrinterDc::PrinterDc(Session& session, std::string driver, std::string device, std::string port,
                     const DEVMODE& settings, const W16PRINTERGEOMETRY& geometry)
    : m_session(session), m_driver(std::move(driver)), m_device(std::move(device)),
      m_port(std::move(port)), m_settings(settings), m_geometry(geometry) {}

void PrinterDc::attach(DeviceContext& dc) {
    m_dc = &dc;
    if (dc.dc_kind() == DcKind::Printer)
        new_page();
}

void PrinterDc::on_delete(DeviceContext&) {
    // A job the program never ended is dropped with its context: nothing of it is printed. At
    // the session's end the spool may be gone before the context.
    if (m_job && print_spool(m_session) && running())
        end_job(JobState::Cancelled);
    m_job = 0;
    m_dc = nullptr;
}

std::optional<int> PrinterDc::take_drawing_fault(const char* call) {
    if (std::strcmp(call, "StretchDIBits") != 0)
        return std::nullopt;
    return spool().take_fault(PrintFault::StretchDIBits);
}

PrintSpool& PrinterDc::spool() const {
    PrintSpool* spool = print_spool(m_session);
    VERIFY(spool);
    return *spool;
}

bool PrinterDc::running() const {
    return m_job && spool().job_state(m_job) == JobState::Running;
}

void PrinterDc::end_job(JobState state, short status) {
    spool().end_job(m_job, state, status);
}

void PrinterDc::record(const char* name, int escape, short result) {
    PrintCall call{name, escape, result};
    if (m_job)
        spool().record_call(m_job, std::move(call));
    else
        m_pending.push_back(std::move(call));
}

short PrinterDc::refuse() const {
    if (m_job && spool().job_state(m_job) == JobState::Cancelled)
        return spool().job_status(m_job) == SP_USERABORT ? SP_USERABORT : SP_APPABORT;
    return SP_ERROR;
}

void PrinterDc::new_page() {
    if (!m_dc || m_dc->dc_kind() != DcKind::Printer)
        return;
    bool color = m_geometry.fColor != 0;
    m_page = Surface(m_geometry.cxPage, m_geometry.cyPage,
                     color ? PixelFormat::Rgb24 : PixelFormat::Mono1);
    m_page.fill(color ? 0xFFFFFFu : 1u);
    m_text_layer = Surface();
    m_dc->set_surface(&m_page);
    m_dc->set_visible_region(std::nullopt);
    m_band = -1;
}

void PrinterDc::join_text_layer() {
    if (m_text_layer.empty())
        return;
    // White is all ones in both formats (1 for a dot, 0xFF for a channel), so the darker of two
    // bytes keeps every inked dot of both: AND for the monochrome bits, the minimum for colour.
    uint8_t* page = m_page.data();
    const uint8_t* text = m_text_layer.data();
    size_t size = std::min(m_page.size_bytes(), m_text_layer.size_bytes());
    if (m_page.format() == PixelFormat::Mono1) {
        for (size_t i = 0; i < size; ++i)
            page[i] &= text[i];
    } else {
        for (size_t i = 0; i < size; ++i)
            page[i] = std::min(page[i], text[i]);
    }
    m_text_layer = Surface();
}

std::vector<Rect> PrinterDc::band_sequence() const {
    std::vector<Rect> bands;
    int width = m_geometry.cxPage, height = m_geometry.cyPage;
    if (m_geometry.cyBand <= 0) {
        bands.push_back({0, 0, width, height});
        return bands;
    }
    if (m_geometry.fTextBand)
        bands.push_back({0, 0, width, height});
    for (int top = 0; top < height; top += m_geometry.cyBand)
        bands.push_back({0, top, width, std::min(height, top + m_geometry.cyBand)});
    return bands;
}

bool PrinterDc::call_abort_proc() {
    if (!m_abort_proc)
        return running();
    BOOL go_on = m_abort_proc(m_hdc, 0);
    if (!running())
        return false;
    if (!go_on) {
        cancel();
        return false;
    }
    return true;
}

short PrinterDc::send(int transfers) {
    m_sending = true;
    PrintSpool& queue = spool();
    int job = m_job;
    queue.set_sending(job, queue.job_pages(job) + 1);
    struct Reset {
        bool& flag;
        PrintSpool& queue;
        int job;
        ~Reset() {
            flag = false;
            queue.set_sending(job, 0);
        }
    } reset{m_sending, queue, job};
    uint32_t ms = queue.port_time(queue.job_port(job));
    Scheduler& scheduler = m_session.scheduler();
    // Only a task can wait on the clock; the automation's own calls send at once.
    bool can_task_wait = Task::current() != nullptr;
    bool can_wait = ms > 0 && can_task_wait;
    // A job the user deleted in Print Manager ends with the code that says so.
    auto stopped = [&]() -> short {
        if (running())
            return 0;
        return queue.job_state(job) == JobState::Cancelled && queue.job_status(job) == SP_USERABORT
                   ? static_cast<short>(SP_USERABORT)
                   : static_cast<short>(SP_APPABORT);
    };
    for (int i = 0; i < transfers; ++i) {
        if (!call_abort_proc())
            return SP_APPABORT;
        // A held job or printer keeps the transfer back until it is let go.
        while (can_task_wait && queue.job_held(job)) {
            scheduler.block(nullptr, scheduler.now() + kAbortInterval);
            if (!call_abort_proc())
                return SP_APPABORT;
        }
        if (short code = stopped())
            return code;
        if (!can_wait)
            continue;
        uint32_t end = scheduler.now() + ms;
        while (scheduler.now() < end) {
            scheduler.block(nullptr, std::min<uint32_t>(end, scheduler.now() + kAbortInterval));
            if (short code = stopped())
                return code;
            if (scheduler.now() < end && !call_abort_proc())
                return SP_APPABORT;
        }
    }
    return 1;
}

void PrinterDc::cancel() {
    if (running())
        end_job(JobState::Cancelled);
    if (m_dc)
        m_dc->set_visible_region(std::nullopt);
    m_band = -1;
}

short PrinterDc::finish_page() {
    join_text_layer();
    short added = spool().add_page(m_job, m_page, m_geometry.xDpi, m_geometry.yDpi);
    new_page();
    return added;
}

short PrinterDc::set_abort_proc(ABORTPROCPTR proc) {
    if (std::optional<short> fault = spool().take_fault(PrintFault::SetAbortProc))
        return *fault;
    m_abort_proc = proc;
    return 1;
}

short PrinterDc::start_doc(std::string name, const char* output) {
    if (m_sending || !m_dc || m_dc->dc_kind() != DcKind::Printer || running())
        return SP_ERROR;
    if (std::optional<short> fault = spool().take_fault(PrintFault::StartDoc))
        return *fault;
    std::string port = output && *output ? printer_port_name(output) : m_port;
    m_job = spool().start_job(std::move(name), m_device, m_driver, port, m_settings,
                              std::move(m_pending));
    m_pending.clear();
    new_page();
    if (port == "FILE:") {
        std::optional<std::string> file = spool().ask_output_file();
        if (!file) {
            end_job(JobState::Failed, SP_USERABORT);
            return SP_USERABORT;
        }
        spool().set_output_file(m_job, *file);
    } else if (!is_device_port(port)) {
        spool().set_output_file(m_job, port); // a DOS file named as the output
    }
    return 1;
}

short PrinterDc::start_page() {
    if (m_sending || !running())
        return refuse();
    return 1;
}

short PrinterDc::end_page(PrintFault fault) {
    if (m_sending || !running())
        return refuse();
    if (std::optional<short> code = spool().take_fault(fault)) {
        end_job(JobState::Failed, *code);
        return *code;
    }
    short room = spool().spool_page(m_job);
    if (room < 0)
        return room;
    // A banding driver's page that was drawn whole is banded here: every band still travels.
    int transfers = 1;
    if (bands()) {
        int count = static_cast<int>(band_sequence().size());
        transfers = m_band >= 0 ? count - m_band : count;
    }
    if (short sent = send(transfers); sent != 1)
        return sent;
    return finish_page();
}

short PrinterDc::next_band(Rect& band) {
    band = {};
    if (m_sending || !running())
        return refuse();
    if (std::optional<short> code = spool().take_fault(PrintFault::NextBand)) {
        // A driver that answers 0 has no band to give: the job goes on to its end. A negative
        // answer is an error and fails it.
        if (*code < 0)
            end_job(JobState::Failed, *code);
        return *code;
    }
    if (m_band < 0) {
        short room = spool().spool_page(m_job);
        if (room < 0)
            return room;
    } else if (short sent = send(1); sent != 1) {
        return sent;
    }
    std::vector<Rect> bands = band_sequence();
    ++m_band;
    if (m_band >= static_cast<int>(bands.size()))
        return finish_page(); // the empty band: the page is complete
    band = bands[static_cast<size_t>(m_band)];
    draw_into_band(band, is_text_band(m_band, bands.size()));
    return 1;
}

bool PrinterDc::is_text_band(int index, size_t band_count) const {
    return m_geometry.fTextBand && index == 0 && band_count > 1;
}

void PrinterDc::draw_into_band(const Rect& band, bool text_band) {
    if (text_band) {
        m_text_layer = Surface(m_page.width(), m_page.height(), m_page.format());
        m_text_layer.fill(m_page.format() == PixelFormat::Mono1 ? 1u : 0xFFFFFFu);
        m_dc->set_surface(&m_text_layer);
    } else {
        m_dc->set_surface(&m_page);
    }
    m_dc->set_visible_region(BandedRegion(band));
}

short PrinterDc::band_info(const BandInfo* in, BandInfo* out) {
    if (m_sending || !running())
        return refuse();
    (void)in; // the program's own page summary: every band is printed whatever it says
    if (!out)
        return 1;
    std::vector<Rect> bands = band_sequence();
    size_t index = m_band >= 0 ? static_cast<size_t>(m_band) : 0;
    const Rect& band = bands[std::min(index, bands.size() - 1)];
    BandInfo answer;
    bool text_band = is_text_band(static_cast<int>(index), bands.size());
    answer.graphics = m_geometry.cyBand > 0 && text_band ? 0 : 1;
    answer.text = m_geometry.cyBand > 0 ? (text_band ? 1 : 0) : 1;
    answer.left = static_cast<int16_t>(band.left);
    answer.top = static_cast<int16_t>(band.top);
    answer.right = static_cast<int16_t>(band.right);
    answer.bottom = static_cast<int16_t>(band.bottom);
    *out = answer;
    return 1;
}

short PrinterDc::set_copy_count(short wanted) {
    short copies = std::clamp<short>(wanted, 1, 99);
    m_settings.dmCopies = copies;
    if (running())
        spool().set_copies(m_job, copies);
    return copies;
}

short PrinterDc::end_doc() {
    if (m_sending || !m_job)
        return SP_ERROR;
    short result = 1;
    if (running()) {
        if (std::optional<short> code = spool().take_fault(PrintFault::EndDoc)) {
            end_job(JobState::Failed, *code);
            result = *code;
        } else {
            // A page drawn but never ended is not printed, as the port never received it. While
            // the port sends the job on, the context takes no calls, as while a page is sent.
            m_sending = true;
            struct Reset {
                bool& flag;
                ~Reset() { flag = false; }
            } reset{m_sending};
            // A job deleted in Print Manager meanwhile stops waiting at once.
            result = spool().deliver(m_job, [this] { return running() && call_abort_proc(); });
        }
    } else if (spool().job_state(m_job) == JobState::Failed) {
        result = SP_ERROR;
    }
    return result;
}

short PrinterDc::abort_doc() {
    if (m_sending || !m_job)
        return SP_ERROR;
    cancel();
    return 1;
}

void PrinterDc::close_job() {
    m_job = 0;
    new_page();
}

short PrinterDc::flush_output() {
    if (!running())
        return refuse();
    // The page starts again blank; a band being drawn stays the one drawn.
    int band = m_band;
    new_page();
    m_band = band;
    if (band >= 0) {
        std::vector<Rect> bands = band_sequence();
        draw_into_band(bands[static_cast<size_t>(band)], is_text_band(band, bands.size()));
    }
    return 1;
}

} // namespace w16::gdi
