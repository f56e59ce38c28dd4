// SPDX-License-Identifier: GPL-2.0-or-later
#include "dos/names.h"
#include "base/processwide.h"

#include "cp850/cp850.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace os2::dos {

namespace {

// Upper case of every CP850 byte: the ASCII letters and the accented letters
// that have an upper-case form in the code page.
constexpr std::array<unsigned char, 256> makeUpperTable()
{
    std::array<unsigned char, 256> t {};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<unsigned char>(i >= 'a' && i <= 'z' ? i - 'a' + 'A' : i);
    constexpr unsigned char pairs[][2] = {
        { 0x81, 0x9A },
        { 0x82, 0x90 },
        { 0x83, 0xB6 },
        { 0x84, 0x8E },
        { 0x85, 0xB7 },
        { 0x86, 0x8F },
        { 0x87, 0x80 },
        { 0x88, 0xD2 },
        { 0x89, 0xD3 },
        { 0x8A, 0xD4 },
        { 0x8B, 0xD8 },
        { 0x8C, 0xD7 },
        { 0x8D, 0xDE },
        { 0x91, 0x92 },
        { 0x93, 0xE2 },
        { 0x94, 0x99 },
        { 0x95, 0xE3 },
        { 0x96, 0xEA },
        { 0x97, 0xEB },
        { 0x9B, 0x9D },
        { 0xA0, 0xB5 },
        { 0xA1, 0xD6 },
        { 0xA2, 0xE0 },
        { 0xA3, 0xE9 },
        { 0xA4, 0xA5 },
        { 0xC6, 0xC7 },
        { 0xD0, 0xD1 },
        { 0xE4, 0xE5 },
        { 0xE7, 0xE8 },
        { 0xEC, 0xED },
    };
    for (const auto& p : pairs)
        t[p[0]] = p[1];
    return t;
}

constexpr auto upperTable = makeUpperTable();

unsigned char upper(char c)
{
    return upperTable[static_cast<unsigned char>(c)];
}

bool matchFrom(std::string_view p, std::string_view n)
{
    // Iterative matching with one backtrack point: the last `*` seen.
    size_t pi = 0, ni = 0, star = std::string_view::npos, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == '?' || (p[pi] != '*' && upper(p[pi]) == upper(n[ni])))) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ni;
        } else if (star != std::string_view::npos) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

bool listedBefore(const DirEntry& a, const DirEntry& b)
{
    return compareNames(a.name, b.name) < 0;
}

// The entries of one directory, read at a time when it had not changed for a
// while: a directory's time stamps may be as coarse as two seconds, and a
// change in the same tick as the reading must not go unseen. A program start
// looks names up without needing them in order, so they are sorted only when
// a listing is asked for.
struct DirectoryNames {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified {};
    timespec changed {};
    bool settled = false;
    bool sorted = false;
    unsigned long used = 0;
    // Replaced, never changed, once a listing has been handed out.
    std::shared_ptr<std::vector<DirEntry>> entries = std::make_shared<std::vector<DirEntry>>();

    bool current(const struct stat& st) const
    {
        auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
        return settled && device == st.st_dev && inode == st.st_ino && same(modified, st.st_mtim)
            && same(changed, st.st_ctim);
    }

    bool read(const std::string& linuxDir, const struct stat& st)
    {
        entries = std::make_shared<std::vector<DirEntry>>();
        sorted = false;
        settled = false;
        std::unique_ptr<DIR, DirCloser> d(opendir(linuxDir.c_str()));
        if (!d)
            return false;
        while (const dirent* e = readdir(d.get())) {
            std::string_view linuxName = e->d_name;
            if (linuxName == "." || linuxName == "..")
                continue;
            auto name = cp850::fromUtf8(linuxName);
            if (!name || name->find('\\') != std::string::npos)
                continue;
            entries->push_back({ std::move(*name), std::string(linuxName), e->d_type });
        }
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        device = st.st_dev;
        inode = st.st_ino;
        modified = st.st_mtim;
        changed = st.st_ctim;
        settled = now.tv_sec - st.st_mtim.tv_sec > 2;
        return true;
    }
};

// The names of the directories read lately, each checked against the
// directory's time stamps when it is used: a program's path, stored in upper
// case, is looked up through every directory on it, time and again.
struct NameCache {
    static constexpr size_t kDirectories = 64;

    std::mutex mutex;
    std::map<std::string, DirectoryNames> directories;
    unsigned long uses = 0;

    // The entries of `linuxDir`, read anew unless the ones held are still
    // those of the unchanged directory. Null when it cannot be read.
    DirectoryNames* hold(const std::string& linuxDir)
    {
        struct stat st;
        if (stat(linuxDir.c_str(), &st) != 0)
            return nullptr;
        auto found = directories.find(linuxDir);
        if (found == directories.end()) {
            if (directories.size() >= kDirectories)
                directories.erase(std::min_element(directories.begin(), directories.end(),
                    [](const auto& a, const auto& b) { return a.second.used < b.second.used; }));
            found = directories.emplace(linuxDir, DirectoryNames {}).first;
        }
        DirectoryNames& names = found->second;
        names.used = ++uses;
        if (names.current(st) || names.read(linuxDir, st))
            return &names;
        directories.erase(found);
        return nullptr;
    }
};

// The entries in the listing's order. Each name's upper case is worked out
// once, not in every comparison: a directory of 100,000 files takes some
// two million of them.
std::shared_ptr<std::vector<DirEntry>> sortedEntries(std::vector<DirEntry>& entries)
{
    struct Key {
        std::string upper;
        size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string key = entries[i].name;
        for (char& c : key)
            c = static_cast<char>(upper(c));
        keys.push_back({ std::move(key), i });
    }
    // The upper cases in byte order, then the names themselves: the order
    // compareNames gives.
    std::sort(keys.begin(), keys.end(), [&entries](const Key& a, const Key& b) {
        if (int c = a.upper.compare(b.upper))
            return c < 0;
        return entries[a.index].name < entries[b.index].name;
    });
    auto sorted = std::make_shared<std::vector<DirEntry>>();
    sorted->reserve(entries.size());
    for (const Key& key : keys)
        sorted->push_back(std::move(entries[key.index]));
    return sorted;
}

} // namespace

bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
}

int compareNames(std::string_view a, std::string_view b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = upper(a[i]), y = upper(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

bool matchesPattern(std::string_view pattern, std::string_view name)
{
    if (matchFrom(pattern, name))
        return true;
    return pattern.ends_with(".*") && matchFrom(pattern.substr(0, pattern.size() - 2), name);
}

std::shared_ptr<const std::vector<DirEntry>> listDirectory(const std::string& linuxDir)
{
    NameCache& cache = processWide<NameCache>();
    std::lock_guard lock(cache.mutex);
    DirectoryNames* names = cache.hold(linuxDir);
    if (!names)
        return std::make_shared<const std::vector<DirEntry>>();
    if (!names->sorted) {
        names->entries = sortedEntries(*names->entries);
        names->sorted = true;
    }
    return names->entries;
}

std::string findEntry(const std::string& linuxDir, std::string_view name)
{
    if (name.find('\\') != std::string_view::npos || name.find('/') != std::string_view::npos)
        return {};
    std::string exact = cp850::toUtf8(name);
    struct stat st;
    if (lstat(joinLinux(linuxDir, exact).c_str(), &st) == 0)
        return exact;
    // The name in another case: the closest entry, the one with the most
    // letters in the same case, so that "dup.TEX", which a job made of the
    // chosen dup.tex, finds dup.tex and not Dup.tex; among equally close ones
    // the first in the listing's order. A program start looks the same path
    // up several times, and directories such as /usr/bin hold thousands of
    // entries, so the names of the directories read lately are kept while
    // they are unchanged.
    NameCache& cache = processWide<NameCache>();
    std::lock_guard lock(cache.mutex);
    DirectoryNames* names = cache.hold(linuxDir);
    if (!names)
        return {};
    auto sameCase = [name](const std::string& candidate) {
        size_t n = 0;
        for (size_t i = 0; i < name.size(); ++i)
            n += candidate[i] == name[i];
        return n;
    };
    const DirEntry* closest = nullptr;
    size_t closeness = 0;
    for (const auto& entry : *names->entries) {
        if (!sameName(entry.name, name))
            continue;
        size_t n = sameCase(entry.name);
        if (!closest || n > closeness || (n == closeness && listedBefore(entry, *closest))) {
            closest = &entry;
            closeness = n;
        }
    }
    return closest ? closest->linuxName : std::string();
}

std::string joinLinux(const std::string& dir, std::string_view name)
{
    std::string path = dir;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

} // namespace os2::dos
