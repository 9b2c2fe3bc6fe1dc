#include "cleanup/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "cleanup/byte_format.h"
#include "platform/data_folder.h"
#include "platform/file_descriptor.h"
#include "platform/file_lock.h"
#include "platform/freedesktop_trash.h"
#include "platform/rename_without_replacing.h"
#include "platform/utf8_text.h"

namespace korvane {

namespace {

using Json = nlohmann::json;
// Written with the keys in the order of the record's fields, for people who open the file.
using OrderedJson = nlohmann::ordered_json;

constexpr const char* snapshotsFile = "snapshots";
constexpr const char* historyFile = "history";
constexpr const char* samplesFile = "samples";

// Decoding: any fault in any element makes the whole file unreadable, so each check
// throws and the reader catches once.
struct Undecodable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const Json& member(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) throw Undecodable(std::string("missing ") + key);
    return *found;
}

// Absent for a missing key and for null alike.
const Json* optionalMember(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

bool isUtf8(const std::string& text) {
    return replacingInvalidUtf8(text) == text;
}

Date decodeDate(const Json& value) {
    if (!value.is_number()) throw Undecodable("date is not a number");
    return Date{value.get<double>()};
}

std::int64_t decodeInteger(const Json& value) {
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(INT64_MAX)) throw Undecodable("integer out of range");
        return static_cast<std::int64_t>(unsignedValue);
    }
    // Other encoders may write a whole number as 5.0; a fraction or an overflow is an error.
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (std::trunc(number) == number && number >= -9223372036854775808.0 && number < 9223372036854775808.0)
            return static_cast<std::int64_t>(number);
    }
    throw Undecodable("not a 64-bit integer");
}

std::string decodeString(const Json& value) {
    if (!value.is_string()) throw Undecodable("not a string");
    return value.get<std::string>();
}

void requireObject(const Json& value) {
    if (!value.is_object()) throw Undecodable("element is not an object");
}

void decode(const Json& json, Snapshot& snapshot) {
    requireObject(json);
    snapshot.date = decodeDate(member(json, "date"));
    snapshot.free = decodeInteger(member(json, "free"));
    const Json& folders = member(json, "folders");
    if (!folders.is_object()) throw Undecodable("folders is not an object");
    for (const auto& [path, bytes] : folders.items()) snapshot.folders[path] = decodeInteger(bytes);
    // Folders whose paths are not UTF-8, by their percent-encoded bytes (see encode).
    if (const Json* others = optionalMember(json, "folderBytes")) {
        if (!others->is_object()) throw Undecodable("folderBytes is not an object");
        for (const auto& [encoded, bytes] : others->items()) {
            auto path = FreedesktopTrash::decodePath(encoded);
            if (!path) throw Undecodable("folderBytes holds a malformed escape");
            snapshot.folders[*path] = decodeInteger(bytes);
        }
    }
}

void decode(const Json& json, FreeSample& sample) {
    requireObject(json);
    sample.date = decodeDate(member(json, "date"));
    sample.free = decodeInteger(member(json, "free"));
}

void decode(const Json& json, CleanRecord& record) {
    requireObject(json);
    record.date = decodeDate(member(json, "date"));
    record.name = decodeString(member(json, "name"));
    record.freed = decodeInteger(member(json, "freed"));
    const Json& trashed = member(json, "trashed");
    if (!trashed.is_boolean()) throw Undecodable("trashed is not a boolean");
    record.trashed = trashed.get<bool>();
    if (const Json* source = optionalMember(json, "source")) {
        record.source = cleanSourceFromRawValue(decodeString(*source));
        if (!record.source) throw Undecodable("unknown source");
    }
    if (const Json* paths = optionalMember(json, "trashedPaths")) {
        if (!paths->is_array()) throw Undecodable("trashedPaths is not an array");
        record.trashedPaths.emplace();
        for (const Json& path : *paths) record.trashedPaths->push_back(decodeString(path));
    }
    // The exact bytes of paths that are not UTF-8 (see encode).
    if (const Json* bytes = optionalMember(json, "trashedPathBytes")) {
        if (!bytes->is_array() || !record.trashedPaths || bytes->size() != record.trashedPaths->size()) {
            throw Undecodable("trashedPathBytes does not match trashedPaths");
        }
        for (std::size_t index = 0; index < bytes->size(); ++index) {
            auto path = FreedesktopTrash::decodePath(decodeString((*bytes)[index]));
            if (!path) throw Undecodable("trashedPathBytes holds a malformed escape");
            (*record.trashedPaths)[index] = std::move(*path);
        }
    }
}

// A date that JSON cannot hold (infinite or not a number) would be written as null and
// make the whole file unreadable on the next read: refuse it here instead.
double encodeDate(Date date) {
    if (!std::isfinite(date.secondsSinceReference)) throw std::domain_error("a date that is not a finite number");
    return date.secondsSinceReference;
}

OrderedJson encode(const Snapshot& snapshot) {
    // A folder whose path is not UTF-8 (which JSON text cannot carry) goes under its
    // percent-encoded bytes in "folderBytes", written only when there is one.
    OrderedJson folders = OrderedJson::object(), others = OrderedJson::object();
    for (const auto& [path, bytes] : snapshot.folders) {
        if (isUtf8(path))
            folders[path] = bytes;
        else
            others[FreedesktopTrash::encodePath(path)] = bytes;
    }
    OrderedJson json{{"date", encodeDate(snapshot.date)}, {"free", snapshot.free}, {"folders", std::move(folders)}};
    if (!others.empty()) json["folderBytes"] = std::move(others);
    return json;
}

OrderedJson encode(const FreeSample& sample) {
    return OrderedJson{{"date", encodeDate(sample.date)}, {"free", sample.free}};
}

OrderedJson encode(const CleanRecord& record) {
    OrderedJson json{
        {"date", encodeDate(record.date)}, {"name", record.name}, {"freed", record.freed}, {"trashed", record.trashed}};
    if (record.source) json["source"] = std::string(rawValue(*record.source));
    if (!record.trashedPaths) return json;
    // A Linux name may be any bytes, JSON text only UTF-8. Such a path is written
    // readable in "trashedPaths" (what cannot be decoded shown as U+FFFD) and exactly,
    // percent-encoded as a ".trashinfo" writes it, in "trashedPathBytes", which readers
    // that do not know it pass over. Files of UTF-8 paths only are written as before.
    const auto& paths = *record.trashedPaths;
    if (std::all_of(paths.begin(), paths.end(), isUtf8)) {
        json["trashedPaths"] = paths;
        return json;
    }
    OrderedJson readable = OrderedJson::array(), exact = OrderedJson::array();
    for (const auto& path : paths) {
        readable.push_back(replacingInvalidUtf8(path));
        exact.push_back(FreedesktopTrash::encodePath(path));
    }
    json["trashedPaths"] = std::move(readable);
    json["trashedPathBytes"] = std::move(exact);
    return json;
}

enum class FileState { absent, read, unreadable };

template <typename Element>
struct ReadResult {
    FileState state = FileState::absent;
    std::vector<Element> list;
    std::string bytes;  // the file as read, when it was read
};

bool itemExists(const std::string& path) {
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

std::optional<std::string> readAll(const std::string& path) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.isOpen()) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t step = ::read(file.get(), buffer, sizeof buffer);
        if (step < 0 && errno == EINTR) continue;
        if (step < 0) return std::nullopt;
        if (step == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(step));
    }
}

template <typename Element>
ReadResult<Element> readFile(const std::string& path) {
    ReadResult<Element> result;
    if (!itemExists(path)) return result;
    result.state = FileState::unreadable;
    const auto bytes = readAll(path);
    if (!bytes) return result;
    try {
        const Json json = Json::parse(*bytes);
        if (!json.is_array()) return result;
        std::vector<Element> list;
        list.reserve(json.size());
        for (const Json& element : json) decode(element, list.emplace_back());
        result.list = std::move(list);
        result.state = FileState::read;
        result.bytes = std::move(*bytes);
    } catch (const std::exception&) {
        // Left unreadable with an empty list.
    }
    return result;
}

// Moves an unreadable file out of the way without ever replacing an earlier one set
// aside in the same second.
std::optional<std::string> setAside(const std::string& path, const std::string& folder, const std::string& name) {
    const auto seconds = static_cast<long long>(std::time(nullptr));
    const std::string aside = folder + "/" + name + ".unreadable-" + std::to_string(seconds) + ".json";
    const int error = renameWithoutReplacing(path, aside);
    if (error == 0) return std::nullopt;
    return "Couldn't set aside the unreadable " + path + " (" + std::strerror(error) +
           "), so it was left as it is and the change was not saved.";
}

std::string filePath(const std::string& directory, const char* name) {
    return directory + "/" + name + ".json";
}

// Moves `date` on by the smallest representable step until no record has it.
Date unusedDate(Date date, const std::vector<CleanRecord>& records) {
    // A date that is not a finite number is refused when the list is written.
    if (!std::isfinite(date.secondsSinceReference)) return date;
    std::set<double> taken;
    for (const auto& record : records) taken.insert(record.date.secondsSinceReference);
    double seconds = date.secondsSinceReference;
    while (taken.count(seconds) != 0) seconds = std::nextafter(seconds, HUGE_VAL);
    return Date{seconds};
}

}  // namespace

std::string Store::defaultDirectory() {
    return defaultDataFolder();
}

Store::Store(std::string directory) : directory_(std::move(directory)) {
    std::error_code ignored;
    std::filesystem::create_directories(directory_, ignored);
}

template <typename Element>
std::vector<Element> Store::list(const char* name) const {
    std::lock_guard guard(lock_);
    return readFile<Element>(filePath(directory_, name)).list;
}

template <typename Element>
StoreResult Store::update(const char* name, const std::function<void(std::vector<Element>&)>& rule) {
    std::lock_guard guard(lock_);
    // Other processes (a second app, the command line) change the same files: each
    // read-modify-write holds the file's lock from the read to the rename.
    const FileLock turn(directory_ + "/" + name + ".lock", FileLock::Kind::exclusive);
    const std::string path = filePath(directory_, name);
    auto current = readFile<Element>(path);
    if (current.state == FileState::unreadable) {
        if (auto failure = setAside(path, directory_, name)) return StoreResult{false, *failure, std::nullopt};
        current.list.clear();
    }
    rule(current.list);

    std::string bytes;
    try {
        OrderedJson array = OrderedJson::array();
        for (const auto& element : current.list) array.push_back(encode(element));
        bytes = array.dump();
    } catch (const nlohmann::json::exception&) {
        // Linux names may be any bytes, but JSON text carries only UTF-8.
        return StoreResult{false, "Couldn't save " + path + ": a name in it is not valid UTF-8 text.", std::nullopt};
    } catch (const std::exception& error) {
        return StoreResult{false, "Couldn't save " + path + ": it would hold " + error.what() + ".", std::nullopt};
    }
    // A change that leaves the list as it was costs no write: the samples file is updated
    // every minute and the history on every Trash check, mostly to no effect.
    if (current.state == FileState::read && bytes == current.bytes) return StoreResult{true, {}, std::nullopt};
    if (auto failure = writeFileAtomically(path, bytes)) return StoreResult{false, *failure, std::nullopt};
    return StoreResult{true, {}, std::nullopt};
}

std::vector<Snapshot> Store::snapshots() const {
    return list<Snapshot>(snapshotsFile);
}
std::vector<CleanRecord> Store::history() const {
    return list<CleanRecord>(historyFile);
}
std::vector<FreeSample> Store::samples() const {
    return list<FreeSample>(samplesFile);
}

StoreResult Store::addSnapshot(const Snapshot& snapshot, int keep) {
    const auto kept = static_cast<std::size_t>(keep < 0 ? 0 : keep);
    return update<Snapshot>(snapshotsFile, [&](std::vector<Snapshot>& list) {
        list.push_back(snapshot);
        if (list.size() > kept) list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(kept));
    });
}

StoreResult Store::addRecord(const CleanRecord& record) {
    Date stored;
    auto result = update<CleanRecord>(historyFile, [&](std::vector<CleanRecord>& list) {
        CleanRecord added = record;
        added.date = unusedDate(record.date, list);
        stored = added.date;
        list.push_back(std::move(added));
    });
    if (result.stored) result.recordDate = stored;
    return result;
}

StoreResult Store::recordScan(const std::string& name, std::int64_t bytes, Date at) {
    std::optional<Date> stored;
    auto result = update<CleanRecord>(historyFile, [&](std::vector<CleanRecord>& list) {
        for (auto record = list.rbegin(); record != list.rend(); ++record) {
            if (record->source != CleanSource::scan) continue;
            if (at.since(record->date) < 3600) return;
            break;
        }
        CleanRecord scan{
            unusedDate(at, list), name + " \u00b7 " + ByteFormat::longText(bytes), 0, false, CleanSource::scan,
            std::nullopt};
        stored = scan.date;
        list.push_back(std::move(scan));
    });
    if (result.stored) result.recordDate = stored;
    return result;
}

StoreResult Store::reconcileTrash() {
    return update<CleanRecord>(historyFile, [](std::vector<CleanRecord>& list) {
        for (auto& record : list) {
            if (!record.trashed || !record.trashedPaths || record.trashedPaths->empty()) continue;
            if (std::any_of(record.trashedPaths->begin(), record.trashedPaths->end(), itemExists)) continue;
            record.trashed = false;
            record.trashedPaths.reset();
        }
    });
}

StoreResult Store::markTrashEmptied() {
    return update<CleanRecord>(historyFile, [](std::vector<CleanRecord>& list) {
        for (auto& record : list) {
            if (!record.trashed) continue;
            record.trashed = false;
            record.trashedPaths.reset();
        }
    });
}

StoreResult Store::clearHistory(bool keepingTrashed) {
    return update<CleanRecord>(historyFile, [&](std::vector<CleanRecord>& list) {
        if (keepingTrashed)
            std::erase_if(list, [](const CleanRecord& record) { return !record.trashed; });
        else
            list.clear();
    });
}

StoreResult Store::removeRecord(Date date) {
    return update<CleanRecord>(historyFile, [&](std::vector<CleanRecord>& list) {
        std::erase_if(list, [&](const CleanRecord& record) { return record.date == date; });
    });
}

StoreResult Store::addSample(const FreeSample& sample, double minInterval, double keepDays) {
    return update<FreeSample>(samplesFile, [&](std::vector<FreeSample>& list) {
        if (!list.empty() && sample.date.since(list.back().date) < minInterval) return;
        list.push_back(sample);
        const double oldest = keepDays * 86400;
        std::erase_if(list, [&](const FreeSample& kept) { return sample.date.since(kept.date) > oldest; });
    });
}

}  // namespace korvane
