// Plays a metafile's records onto a device context through the API, so any context takes them
// (a screen, a memory bitmap, a printer, another recording context). The objects the records
// make go into a table of the header's size; SelectObject and DeleteObject records index it.
// Records the player does not know are skipped, and an object-making one among them still takes
// its slot, so later indices stay right. A record that breaks the layout stops the play: its size
// is below its own size and function, it runs past the metafile's end, its parameters run past
// its own words, or it names a slot beyond the table. What came before stays drawn.
//
// At the end the context gets back the pen, brush, font and palette it had, and every object
// the records made is deleted.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "gdi/metafile.h"

namespace w16::gdi {

class MetaFilePlayer {
public:
    explicit MetaFilePlayer(uint16_t hdc) : m_hdc(hdc) {}
    ~MetaFilePlayer();
    MetaFilePlayer(const MetaFilePlayer&) = delete;
    MetaFilePlayer& operator=(const MetaFilePlayer&) = delete;

    // Plays the metafile of `bytes` (header first); false when its header is no metafile's or
    // a record was refused.
    bool play(std::span<const uint8_t> bytes);

private:
    enum class Outcome { Done, Refused };
    Outcome play_record(const MetaRecord& record);
    Outcome play_dib(const MetaRecord& record);
    Outcome play_text(const MetaRecord& record);
    Outcome play_poly(const MetaRecord& record);
    Outcome make_object(const MetaRecord& record);
    // A slot for a new object (0 for one that could not be made); false when the table is full.
    bool add_object(uint16_t handle);
    void finish();

    uint16_t m_hdc;
    std::vector<uint16_t> m_objects;
    std::vector<bool> m_used;
    // Objects a record deleted while the context still had them selected: deleted at the end.
    std::vector<uint16_t> m_deferred;
    uint16_t m_saved[4] = {};
    bool m_restore_selection = false;
    bool m_finished = false;
};

} // namespace w16::gdi
