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

class MetaFilePlayer;

// One function a metafile record can call: its number, the parameter words a record of it must
// hold before it can be played (records of a variable length check the rest as they play),
// whether it makes an object (and so takes a slot of the object table), and how it plays.
struct MetaFunction {
    enum class Outcome { Done, Refused };
    uint16_t function;
    uint16_t fixed_words;
    bool makes_object;
    // Null for a function the player knows but does not make (old-style pattern brushes and
    // regions): such a record is skipped, and one that makes an object still takes its slot.
    Outcome (*play)(MetaFilePlayer& player, const MetaRecord& record);
};

// The function of `number`, null for one the platform does not know (its records are skipped).
const MetaFunction* find_meta_function(uint16_t number);

class MetaFilePlayer {
public:
    // A slot taken by an object that was not made (a kind the player does not make, or a
    // failure): no handle is ever this value.
    static constexpr uint16_t kNoObject = 0xFFFF;

    // A player with its own table, which restores the context's objects and deletes the
    // table's at the end.
    explicit MetaFilePlayer(uint16_t hdc) : m_hdc(hdc) {}
    // A player of single records over a caller's table (PlayMetaFileRecord): it neither
    // restores nor deletes anything.
    MetaFilePlayer(uint16_t hdc, std::span<uint16_t> table)
        : m_hdc(hdc), m_objects(table), m_borrowed(true), m_finished(true) {}
    ~MetaFilePlayer();
    MetaFilePlayer(const MetaFilePlayer&) = delete;
    MetaFilePlayer& operator=(const MetaFilePlayer&) = delete;

    // Plays the metafile of `bytes` (header first); false when its header is no metafile's or
    // a record was refused.
    bool play(std::span<const uint8_t> bytes);

    // For enumeration: a table of the header's size, the context's objects noted.
    void begin(const MetaHeader& header);
    std::span<uint16_t> table() { return m_objects; }
    // One record; false when it is refused.
    bool play_one(const MetaRecord& record) { return play_record(record) == Outcome::Done; }
    // Restores the context's objects and deletes what the records made (once).
    void finish();

private:
    friend const MetaFunction* find_meta_function(uint16_t number);
    using Outcome = MetaFunction::Outcome;
    // Every function, in order of number: the one table of the records.
    static const std::vector<MetaFunction>& functions();
    Outcome play_record(const MetaRecord& record);
    Outcome select_or_delete(const MetaRecord& record);
    Outcome play_dib(const MetaRecord& record, size_t fixed);
    Outcome play_text(const MetaRecord& record);
    Outcome play_poly(const MetaRecord& record);
    Outcome make_object(const MetaRecord& record);
    // A slot for a new object (0 for one that could not be made); false when the table is full.
    bool add_object(uint16_t handle);
    // Selects the stock object of `handle`'s kind instead of it; false when that fails.
    bool deselect(uint16_t handle);

    uint16_t m_hdc;
    std::vector<uint16_t> m_own;
    std::span<uint16_t> m_objects;
    bool m_borrowed = false;
    // Objects a record deleted while the context still had them selected: deleted at the end.
    std::vector<uint16_t> m_deferred;
    uint16_t m_saved[4] = {};
    bool m_restore_selection = false;
    bool m_finished = false;
};

} // namespace w16::gdi
