// The API's profile calls on WIN.INI and on private profiles.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/profile_store.h"
#include "kernel/session.h"
#include "w16/api_files.h"

using namespace w16;

namespace {

// Null when no session is current; the callers then answer with the default, or with failure for a
// write.
ProfileStore* store() {
    Session* session = Session::current();
    return session ? &session->component<ProfileStore>() : nullptr;
}

// What a caller sees of a name or value read from a file that is not text: a zero byte ends it.
std::string_view as_text(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

// A value is cut to size - 1 characters and terminated; the result is the length copied.
short copy_value(std::string_view value, LPSTR out, short size) {
    // Without room for even the terminator nothing is written to the buffer.
    if (!out || size <= 0)
        return 0;
    value = as_text(value);
    // With a size of 5, "COLOR" is copied as "COLO" and the result is 4.
    size_t n = std::min(value.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, value.data(), n);
    out[n] = 0;
    return static_cast<short>(n);
}

// A list is each name with its zero, and one more zero at the end. When it does not fit, it is
// cut so that it still ends with two zeros, and the result is size - 2.
short copy_list(const std::vector<std::string>& names, LPSTR out, short size) {
    if (!out || size <= 0)
        return 0;
    // One byte holds just one zero, and the cut at the end of this function needs at least two
    // bytes: capacity - 2 would wrap round.
    if (size == 1) {
        out[0] = 0;
        return 0;
    }
    std::string list;
    for (const std::string& name : names) {
        std::string_view text = as_text(name);
        // An empty name would put two zeros in a row, which a caller reads as the end of the list,
        // hiding the names after it.
        if (text.empty())
            continue;
        list += text;
        list += '\0';
    }
    size_t capacity = static_cast<size_t>(size);
    // The names "AB" and "C" make 5 bytes with their zeros and need a buffer of 6. The result is
    // 5, without the last zero.
    if (list.size() + 1 <= capacity) {
        std::memcpy(out, list.data(), list.size());
        out[list.size()] = 0;
        // An empty list has no name to supply the first of the two closing zeros, so both are
        // written here when they fit.
        if (list.empty() && capacity >= 2)
            out[1] = 0;
        return static_cast<short>(list.size());
    }
    // The same two names in a buffer of 5 keep the 3 bytes of "AB" and its zero, then get two
    // zeros, and the result is 3. The cut may fall inside a name.
    std::memcpy(out, list.data(), capacity - 2);
    out[capacity - 2] = 0;
    out[capacity - 1] = 0;
    return static_cast<short>(capacity - 2);
}

// A null section asks for the section names and a null key for the keys of one section, so the
// section is tested first. The fallback stands in for a missing value, not for an empty list, but
// it is also the answer to every request when the path is no good.
short get_string(const DosResult<DosPath>& path, LPCSTR section, LPCSTR key, LPCSTR fallback,
                 LPSTR out, short size) {
    ProfileStore* profiles = store();
    if (!profiles || !path)
        return copy_value(fallback ? fallback : "", out, size);
    const ProfileFile& file = profiles->read(*path);
    if (!section)
        return copy_list(file.sections(), out, size);
    if (!key) {
        auto keys = file.keys(section);
        return copy_list(keys ? *keys : std::vector<std::string>{}, out, size);
    }
    auto value = file.value(section, key);
    // An entry that is present but empty gives the empty string, not the fallback.
    return copy_value(value ? *value : (fallback ? fallback : ""), out, size);
}

// A leading decimal number, signed or not, as the 16-bit word it makes; the default when the
// value does not start with one.
UINT get_int(const DosResult<DosPath>& path, LPCSTR section, LPCSTR key, short fallback) {
    ProfileStore* profiles = store();
    UINT result = static_cast<UINT>(fallback);
    if (!profiles || !path || !section || !key)
        return result;
    auto value = profiles->read(*path).value(section, key);
    if (!value)
        return result;
    std::string_view text = *value;
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return result;
    // The number wraps at 16 bits with each digit, so "65537" gives 1. Digits are read up to the
    // first other character: "12abc" gives 12 and "0x10" gives 0.
    uint16_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        number = static_cast<uint16_t>(number * 10 + (c - '0'));
    }
    // The negation is done in 16 bits, so "-1" gives 65535.
    return static_cast<UINT>(negative ? static_cast<uint16_t>(0u - number) : number);
}

BOOL write_string(const DosResult<DosPath>& path, LPCSTR section, LPCSTR key, LPCSTR value) {
    ProfileStore* profiles = store();
    if (!profiles || !path)
        return FALSE;
    // Three nulls ask for a flush. This has to come before the test for a missing section, which
    // would refuse them.
    if (!section && !key && !value)
        return profiles->flush() ? TRUE : FALSE;
    if (!section)
        return FALSE;
    auto written = profiles->write(*path, [&](ProfileFile& file) {
        // Removing a section or key that is not there counts as Unchanged, and the caller still
        // gets TRUE.
        if (!key)
            return file.remove_section(section) ? ProfileChange::Changed : ProfileChange::Unchanged;
        if (!value)
            return file.remove_key(section, key) ? ProfileChange::Changed
                                                 : ProfileChange::Unchanged;
        return file.set_value(section, key, value) ? ProfileChange::Changed
                                                   : ProfileChange::Refused;
    });
    return written ? TRUE : FALSE;
}

// A missing or empty file name becomes an error inside the result, so get_string, get_int and
// write_string handle it in the same test as a name that does not resolve.
DosResult<DosPath> private_path(LPCSTR file) {
    ProfileStore* profiles = store();
    if (!profiles || !file || !*file)
        return DosError::FileNotFound;
    return profiles->private_profile(file);
}

} // namespace

W16_API short GetProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                               LPSTR lpReturnedString, short nSize) {
    return get_string(ProfileStore::win_ini(), lpAppName, lpKeyName, lpDefault, lpReturnedString,
                      nSize);
}

W16_API UINT GetProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, short nDefault) {
    return get_int(ProfileStore::win_ini(), lpAppName, lpKeyName, nDefault);
}

// Inside a task TRUE means that the change was accepted; the file itself is replaced later, unless
// the call is the flush with three nulls.
W16_API BOOL WriteProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString) {
    return write_string(ProfileStore::win_ini(), lpAppName, lpKeyName, lpString);
}

// An unusable file name is not reported as such: the caller gets lpDefault, cut to its buffer.
W16_API short GetPrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                      LPSTR lpReturnedString, short nSize, LPCSTR lpFileName) {
    return get_string(private_path(lpFileName), lpAppName, lpKeyName, lpDefault, lpReturnedString,
                      nSize);
}

W16_API UINT GetPrivateProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, short nDefault,
                                  LPCSTR lpFileName) {
    return get_int(private_path(lpFileName), lpAppName, lpKeyName, nDefault);
}

// With the first three arguments null, the flush covers every profile with pending writes and not
// just the file named, but the name must still resolve.
W16_API BOOL WritePrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                       LPCSTR lpFileName) {
    return write_string(private_path(lpFileName), lpAppName, lpKeyName, lpString);
}
