#pragma once

// What systemctl spends reading unit files, told at a bounded cost of our own, so that it
// is handed only units it reads in a bounded time.
//
// systemctl (systemd 252) reads the file and the drop-ins of each unit it answers about,
// and its parser's time is not the bytes alone:
//   - every line costs about 1.6 µs of processor time, so empty lines and the holes of a
//     sparse file (each NUL ends a line) cost about 1.6 s a MiB;
//   - a line ending in "\" goes on in the next one, and each piece added makes it scan
//     the whole line joined so far again (about 1.8 ns a byte): a unit of a lone "\" a
//     line costs with the square of its length, a second for 64 KiB.
// A cost here is counted in what one byte of empty lines costs: a file's bytes, plus the
// bytes scanned again for its joined lines at about an 800th of that each (counted at a
// 256th, to stay on the safe side). Comment lines are skipped whole, inside a joined
// line too, as systemd skips them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::UnitCost {

// What systemctl is let spend on one unit (its file, its template's, its drop-ins) and
// on one question in all: about 0.1 s and 0.4 s at the very worst, while real units
// are a few KiB and read in no time.
inline constexpr std::uintmax_t unitLimit = std::uintmax_t{64} << 10;
inline constexpr std::uintmax_t questionLimit = std::uintmax_t{256} << 10;
// How much of the unit files one measure reads in all; a file it would read past this
// counts as too costly. Reading is needed only for files small enough to hand over, so
// this is far more than the units of any real machine hold.
inline constexpr std::uintmax_t readLimit = std::uintmax_t{4} << 20;
// For each unit it answers about, systemctl also searches the folders again for links to
// it: about 1.5 ms a unit and 2.5 µs more for each entry of the folders and their wants
// folders. One question may cost `questionWork` of these 2.5 µs (about 0.25 s) in all.
inline constexpr std::size_t questionWork = 100'000;
inline constexpr std::size_t workPerUnit = 600;
// More entries than a unit folder holds; a folder past it counts as endless.
inline constexpr std::size_t folderLimit = 10'000;

// What systemctl spends on a unit file holding `text`.
std::uintmax_t ofText(std::string_view text);

// Hands each line of a unit file's text to `line` as systemd's parser joins them: lines
// end at a line feed, a carriage return or a NUL; comment lines are skipped, inside a
// joined line too; a line ending in an unescaped "\" goes on in the next, the "\" read
// as a space.
void logicalLines(std::string_view text, const std::function<void(std::string_view)>& line);

// The units of a search path (most important folder first) and what systemctl spends on
// each. Files are told by stat first (links followed; a link in a "*.wants" or
// "*.requires" folder counting by the file it leads to); only files small enough to be
// handed over are read, each at most `unitLimit` bytes, and each once. A pipe, or a
// device other than /dev/null, counts as endless: systemctl would wait on it or read it
// forever.
class Measure {
public:
    Measure() = default;
    explicit Measure(const std::vector<std::string>& searchPath);

    // The units with a file of their own in the folders, the most important folder's first.
    const std::vector<std::string>& names() const { return names_; }
    // Every unit with a file in the folders or a link in their wants folders, by name.
    std::vector<std::string> units() const;
    // What systemctl spends to answer about `unit`: its largest file in any of the
    // folders (its template's, for an instance without one) and its drop-ins (its own,
    // its template's, its name's prefixes', its type's).
    std::uintmax_t of(const std::string& unit);
    // What it spends when asked about every unit of the folders, of any type; once the
    // sum passes `questionLimit` it stops adding, and the answer is past the limit; past it
    // too when there are more units than one question may name.
    std::uintmax_t ofEverything();
    // How many units one question may name, by the entries of the folders; none once a
    // folder holds more than `folderLimit`.
    std::size_t unitsPerQuestion() const;
    // Of the unit's files and drop-ins, the one that costs most (absent without any).
    std::optional<std::string> costliestFile(const std::string& unit);

private:
    struct Parts {
        std::vector<std::string> files;    // the unit's own in each folder, or its template's
        std::vector<std::string> dropIns;  // in every folder
    };
    Parts partsOf(const std::string& unit) const;
    // By stat alone, or with the files small enough read.
    std::uintmax_t costOf(const std::string& unit, bool read);
    std::uintmax_t statCost(const std::string& path);
    std::uintmax_t fileCost(const std::string& path);

    // Unit name → its files (a link in a wants folder under its own name), folder after folder.
    std::map<std::string, std::vector<std::string>> files_;
    // Drop-in folder name ("a.service.d", "service.d") → its files in all folders.
    std::map<std::string, std::vector<std::string>> dropIns_;
    std::vector<std::string> names_;
    std::map<std::string, std::uintmax_t> statCosts_;
    std::map<std::string, std::uintmax_t> fileCosts_;
    std::uintmax_t read_ = 0;
    std::size_t entries_ = 0;
    bool tooLarge_ = false;  // a folder past `folderLimit`
};

// What switching `unit` on or off makes systemctl read, measured before it is asked:
// the unit's file (its template's for an instance), then each unit its [Install]
// section names with Also= (UnitInstall::read), and each unit a link among them is
// another name of, as "systemctl enable" and "disable" follow them. `tooLarge` is
// absent when all of it may be read: each unit within `unitLimit` and all of them within
// `questionLimit`.
// Otherwise it is the unit that may not be read (`unit` itself when only all of them
// together are too much), with its costliest file.
struct TooLarge {
    std::string unit;
    std::string file;
};
struct SwitchReach {
    std::optional<TooLarge> tooLarge;
    // What the links the switch makes or removes are named and lead to: each unit
    // reached, an instance's template, the name of each unit's file, and the links its
    // Alias= makes beside each (UnitInstall::aliasName).
    std::set<std::string> names;
};
SwitchReach switchReach(const std::string& unit, const std::vector<std::string>& searchPath, const std::string& home);

}  // namespace korvane::UnitCost
