// SPDX-License-Identifier: GPL-2.0-or-later
// Program types from a file's first bytes: an ELF program that links a GUI
// toolkit, itself or through the libraries it needs, is a PM program, any
// other ELF program or a "#!" script a text program in a window, an "MZ"
// file a DOS program. Nothing is run to tell.

#include "base/result.h"
#include "base/uniquefd.h"
#include "dos/drivepath.h"

#include <os2/dos.h>
#include <os2/errors.h>

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Libraries that only a program with windows of its own links: the
// toolkits, wherever they are linked, and the window systems' own, only
// where the program links them itself, since libraries of text programs
// (cairo, libXpm under libgd) link X11 and xcb for features a text program
// never uses.
constexpr std::string_view windowSystemLibraries[] = {
    "libX11.so",
    "libxcb.so",
    "libwayland-client.so",
};
constexpr std::string_view toolkitLibraries[] = {
    "libgtk-",
    "libgdk-",
    "libQt5Gui.so",
    "libQt6Gui.so",
    "libQt5Widgets.so",
    "libQt6Widgets.so",
    "libSDL",
};

// How far the libraries are followed: those the program needs and theirs
// are read (a program such as Mousepad links its toolkit only through a
// library of its own), and no more files than this.
constexpr int kLibraryLevels = 2;
constexpr size_t kMaxLibraries = 64;

template <size_t N> bool startsWithAny(std::string_view name, const std::string_view (&prefixes)[N])
{
    for (std::string_view prefix : prefixes)
        if (name.starts_with(prefix))
            return true;
    return false;
}

// Opened without waiting: a named pipe in a library's place must not hang
// the caller; reads of anything but a regular file fail.
os2::UniqueFd openFile(const std::string& path)
{
    return os2::UniqueFd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
}

// What the dynamic section says about the libraries a file needs.
struct Dynamic {
    std::vector<std::string> needed;
    std::optional<std::string> rpath;
    std::optional<std::string> runpath;
};

// An ELF file's class, byte order, type and machine: a library is taken only
// when it is of the program's class and machine, as the loader takes it.
struct ElfHeader {
    bool wide = false;
    bool swap = false;
    uint16_t type = 0;
    uint16_t machine = 0;
};

std::optional<ElfHeader> elfHeader(int fd)
{
    unsigned char ident[EI_NIDENT + 4];
    if (pread(fd, ident, sizeof ident, 0) != ssize_t(sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
        return std::nullopt;
    ElfHeader header;
    header.wide = ident[EI_CLASS] == ELFCLASS64;
    if (!header.wide && ident[EI_CLASS] != ELFCLASS32)
        return std::nullopt;
    bool little = ident[EI_DATA] == ELFDATA2LSB;
    if (!little && ident[EI_DATA] != ELFDATA2MSB)
        return std::nullopt;
    header.swap = little != (std::endian::native == std::endian::little);
    auto half = [&](size_t at) {
        uint16_t v = uint16_t(ident[at] | ident[at + 1] << 8);
        return little ? v : uint16_t(v >> 8 | v << 8);
    };
    header.type = half(offsetof(Elf64_Ehdr, e_type));
    header.machine = half(offsetof(Elf64_Ehdr, e_machine));
    return header;
}

// Reads of an ELF file's headers with the sizes and byte order the file gives;
// every read is checked against the file, so a damaged file is just a program
// without known libraries.
class ElfReader {
public:
    ElfReader(int fd, const ElfHeader& header)
        : fd_(fd)
        , wide_(header.wide)
        , swap_(header.swap)
    {
    }

    Dynamic dynamic() const
    {
        return wide_ ? read<Elf64_Ehdr, Elf64_Phdr, Elf64_Dyn>() : read<Elf32_Ehdr, Elf32_Phdr, Elf32_Dyn>();
    }

private:
    bool bytes(uint64_t offset, void* out, size_t size) const
    {
        return offset <= uint64_t(INT64_MAX) && pread(fd_, out, size, off_t(offset)) == ssize_t(size);
    }

    template <typename T> T fix(T v) const
    {
        if (!swap_)
            return v;
        T r;
        auto* s = reinterpret_cast<unsigned char*>(&v);
        auto* d = reinterpret_cast<unsigned char*>(&r);
        for (size_t i = 0; i < sizeof v; ++i)
            d[i] = s[sizeof v - 1 - i];
        return r;
    }

    template <typename Ehdr, typename Phdr, typename Dyn> Dynamic read() const
    {
        Dynamic result;
        Ehdr eh;
        if (!bytes(0, &eh, sizeof eh) || fix(eh.e_phentsize) != sizeof(Phdr))
            return result;
        std::vector<Phdr> phdrs(fix(eh.e_phnum));
        if (!bytes(fix(eh.e_phoff), phdrs.data(), phdrs.size() * sizeof(Phdr)))
            return result;

        std::optional<Phdr> dynamic;
        for (const auto& ph : phdrs)
            if (fix(ph.p_type) == PT_DYNAMIC)
                dynamic = ph;
        constexpr uint64_t maxTable = 1 << 20;
        if (!dynamic || fix(dynamic->p_filesz) > maxTable)
            return result;
        std::vector<Dyn> dyns(fix(dynamic->p_filesz) / sizeof(Dyn));
        if (!bytes(fix(dynamic->p_offset), dyns.data(), dyns.size() * sizeof(Dyn)))
            return result;

        uint64_t strtab = 0, strsz = 0;
        std::vector<uint64_t> needed;
        std::optional<uint64_t> rpath, runpath;
        for (const auto& d : dyns) {
            auto tag = fix(d.d_tag);
            if (tag == DT_NULL)
                break;
            if (tag == DT_NEEDED)
                needed.push_back(fix(d.d_un.d_val));
            else if (tag == DT_RPATH)
                rpath = fix(d.d_un.d_val);
            else if (tag == DT_RUNPATH)
                runpath = fix(d.d_un.d_val);
            else if (tag == DT_STRTAB)
                strtab = fix(d.d_un.d_ptr);
            else if (tag == DT_STRSZ)
                strsz = fix(d.d_un.d_val);
        }
        if (strsz == 0 || strsz > maxTable)
            return result;

        // The string table is named by its address in memory; the loaded
        // segment that holds the address gives its place in the file.
        std::optional<uint64_t> fileOffset;
        for (const auto& ph : phdrs) {
            uint64_t vaddr = fix(ph.p_vaddr), filesz = fix(ph.p_filesz);
            if (fix(ph.p_type) == PT_LOAD && strtab >= vaddr && strtab - vaddr < filesz)
                fileOffset = fix(ph.p_offset) + (strtab - vaddr);
        }
        std::string table(strsz, '\0');
        if (!fileOffset || !bytes(*fileOffset, table.data(), table.size()))
            return result;
        auto text = [&table](std::optional<uint64_t> o) -> std::optional<std::string> {
            if (!o || *o >= table.size())
                return std::nullopt;
            return std::string(table.c_str() + *o);
        };
        for (uint64_t o : needed)
            if (std::optional<std::string> name = text(o))
                result.needed.push_back(std::move(*name));
        result.rpath = text(rpath);
        result.runpath = text(runpath);
        return result;
    }

    int fd_;
    bool wide_;
    bool swap_;
};

// The directories of a search path as the loader reads them: separated by
// colons (or semicolons in LD_LIBRARY_PATH), $ORIGIN the directory of the
// file that carries the path. Entries the loader would take relative to the
// working directory, or with other substitutions, are left out.
std::vector<std::string> searchDirectories(std::string_view list, const std::string& origin)
{
    std::vector<std::string> dirs;
    size_t start = 0;
    while (start <= list.size()) {
        size_t cut = list.find_first_of(":;", start);
        std::string dir(list.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start));
        start = cut == std::string_view::npos ? list.size() + 1 : cut + 1;
        for (std::string_view token : { "${ORIGIN}", "$ORIGIN" })
            for (size_t at; !origin.empty() && (at = dir.find(token)) != std::string::npos;)
                dir.replace(at, token.size(), origin);
        if (dir.starts_with('/') && dir.find('$') == std::string::npos)
            dirs.push_back(std::move(dir));
    }
    return dirs;
}

// The loader's cache of the system's libraries (ldconfig's
// "glibc-ld.so.cache1.1" format): each library's name with its path.
class LoaderCache {
public:
    LoaderCache()
    {
        os2::UniqueFd file = openFile("/etc/ld.so.cache");
        struct stat st;
        constexpr off_t maxCache = 16 << 20;
        if (!file || fstat(file.get(), &st) != 0 || st.st_size > maxCache)
            return;
        data_.resize(size_t(st.st_size));
        if (pread(file.get(), data_.data(), data_.size(), 0) != ssize_t(data_.size()) || data_.size() < kHeader
            || !data_.starts_with(kMagic))
            data_.clear();
        else
            count_ = std::min<uint64_t>(word(kMagic.size()), (data_.size() - kHeader) / kEntry);
    }

    // The paths the cache gives for the name, in its order.
    std::vector<std::string> paths(std::string_view name) const
    {
        std::vector<std::string> found;
        for (uint64_t i = 0; i < count_; ++i) {
            size_t at = kHeader + i * kEntry;
            if (text(word(at + 4)) == name)
                found.emplace_back(text(word(at + 8)));
        }
        return found;
    }

private:
    static constexpr std::string_view kMagic = "glibc-ld.so.cache1.1";
    static constexpr size_t kHeader = 48, kEntry = 24;

    uint32_t word(size_t at) const
    {
        uint32_t v;
        std::memcpy(&v, data_.data() + at, sizeof v);
        return v;
    }

    std::string_view text(uint32_t at) const
    {
        if (at >= data_.size())
            return {};
        return std::string_view(data_.c_str() + at, strnlen(data_.c_str() + at, data_.size() - at));
    }

    std::string data_;
    uint64_t count_ = 0;
};

// A library the program loads, with what its loading gives the libraries it
// needs in turn.
struct Library {
    std::string path;
    std::string origin; // its directory, for $ORIGIN
    Dynamic dynamic;
    std::vector<std::string> inheritedRpath; // DT_RPATH of it and its loaders
    int level = 0; // 0 the program itself
};

// Follows the libraries a program needs, found as the dynamic loader would
// find them, without running anything: the loader's search order is each
// file's DT_RPATH and its loaders' (unless it has a DT_RUNPATH),
// LD_LIBRARY_PATH, its DT_RUNPATH, the loader's cache and the system's
// directories.
class LibraryWalk {
public:
    explicit LibraryWalk(const ElfHeader& program)
        : program_(program)
    {
    }

    bool reachesToolkit(const std::string& path, int fd)
    {
        std::deque<Library> pending;
        pending.push_back(load(path, fd, nullptr));
        while (!pending.empty()) {
            Library library = std::move(pending.front());
            pending.pop_front();
            for (const std::string& name : library.dynamic.needed)
                if (startsWithAny(name, toolkitLibraries)
                    || (library.level == 0 && startsWithAny(name, windowSystemLibraries)))
                    return true;
            for (const std::string& name : library.dynamic.needed) {
                if (library.level >= kLibraryLevels || !seen_.insert(name).second || opened_ >= kMaxLibraries)
                    continue;
                if (std::optional<Library> needed = find(name, library))
                    pending.push_back(std::move(*needed));
            }
        }
        return false;
    }

private:
    Library load(const std::string& path, int fd, const Library* loader)
    {
        Library library;
        library.path = path;
        library.dynamic = ElfReader(fd, program_).dynamic();
        library.level = loader ? loader->level + 1 : 0;
        // Resolving the directory costs a look at each part of the path: only
        // for a run path that names it.
        auto names
            = [](const std::optional<std::string>& list) { return list && list->find("ORIGIN") != std::string::npos; };
        if (names(library.dynamic.rpath) || names(library.dynamic.runpath)) {
            std::error_code ec;
            library.origin = fs::canonical(path, ec).parent_path().string();
        }
        if (!library.dynamic.runpath && library.dynamic.rpath)
            library.inheritedRpath = searchDirectories(*library.dynamic.rpath, library.origin);
        if (loader)
            library.inheritedRpath.insert(
                library.inheritedRpath.end(), loader->inheritedRpath.begin(), loader->inheritedRpath.end());
        return library;
    }

    // The library as a file of the program's class and machine, or nothing.
    std::optional<Library> take(const std::string& path, const Library& loader)
    {
        ++opened_;
        os2::UniqueFd file = openFile(path);
        struct stat st;
        if (!file || fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
            return std::nullopt;
        std::optional<ElfHeader> header = elfHeader(file.get());
        if (!header || header->wide != program_.wide || header->swap != program_.swap
            || header->machine != program_.machine || header->type != ET_DYN)
            return std::nullopt;
        return load(path, file.get(), &loader);
    }

    std::optional<Library> inDirectories(
        const std::vector<std::string>& dirs, const std::string& name, const Library& loader)
    {
        for (const std::string& dir : dirs) {
            if (opened_ >= kMaxLibraries)
                return std::nullopt;
            std::string path = dir + "/" + name;
            if (access(path.c_str(), F_OK) == 0)
                if (std::optional<Library> library = take(path, loader))
                    return library;
        }
        return std::nullopt;
    }

    std::optional<Library> find(const std::string& name, const Library& loader)
    {
        if (name.find('/') != std::string::npos)
            return name.starts_with('/') ? take(name, loader) : std::nullopt;
        std::vector<std::vector<std::string>> order;
        if (!loader.dynamic.runpath)
            order.push_back(loader.inheritedRpath);
        if (const char* env = std::getenv("LD_LIBRARY_PATH"))
            order.push_back(searchDirectories(env, loader.origin));
        if (loader.dynamic.runpath)
            order.push_back(searchDirectories(*loader.dynamic.runpath, loader.origin));
        for (const auto& dirs : order)
            if (std::optional<Library> library = inDirectories(dirs, name, loader))
                return library;

        if (!cache_)
            cache_.emplace();
        for (const std::string& path : cache_->paths(name))
            if (opened_ < kMaxLibraries)
                if (std::optional<Library> library = take(path, loader))
                    return library;
        return inDirectories(systemDirectories(), name, loader);
    }

    std::vector<std::string> systemDirectories() const
    {
        std::string arch = LIBRARY_ARCHITECTURE;
        std::vector<std::string> dirs;
        if (!arch.empty())
            dirs = { "/lib/" + arch, "/usr/lib/" + arch };
        if (program_.wide)
            dirs.insert(dirs.end(), { "/lib64", "/usr/lib64" });
        dirs.insert(dirs.end(), { "/lib", "/usr/lib" });
        return dirs;
    }

    ElfHeader program_;
    std::set<std::string> seen_;
    size_t opened_ = 0;
    std::optional<LoaderCache> cache_;
};

os2::Result<ULONG> elfType(const std::string& path, int fd)
{
    std::optional<ElfHeader> header = elfHeader(fd);
    if (!header)
        return os2::Failure { ERROR_INVALID_EXE_SIGNATURE };
    // Object files and core dumps are ELF files too, but no programs.
    if (header->type != ET_EXEC && header->type != ET_DYN)
        return os2::Failure { ERROR_INVALID_EXE_SIGNATURE };
    return ULONG(LibraryWalk(*header).reachesToolkit(path, fd) ? FAPPTYP_WINDOWAPI : FAPPTYP_WINDOWCOMPAT);
}

} // namespace

APIRET APIENTRY DosQueryAppType(PCSZ pszName, PULONG pFlags)
{
    if (!pszName || !pFlags)
        return ERROR_INVALID_PARAMETER;
    os2::Result<os2::dos::DrivePath> resolved = os2::dos::resolveDrivePath(pszName);
    if (!resolved)
        return resolved.error();
    const os2::dos::DrivePath& path = *resolved;
    if (!path.exists)
        return ERROR_FILE_NOT_FOUND;
    struct stat st;
    if (stat(path.linuxPath.c_str(), &st) != 0)
        return ERROR_FILE_NOT_FOUND;
    if (S_ISDIR(st.st_mode))
        return ERROR_ACCESS_DENIED;

    os2::UniqueFd file = openFile(path.linuxPath);
    if (!file)
        return ERROR_ACCESS_DENIED;
    unsigned char head[EI_NIDENT] = {};
    ssize_t got = pread(file.get(), head, sizeof head, 0);
    if (got >= SELFMAG && std::memcmp(head, ELFMAG, SELFMAG) == 0) {
        if (got != EI_NIDENT)
            return ERROR_INVALID_EXE_SIGNATURE;
        os2::Result<ULONG> type = elfType(path.linuxPath, file.get());
        if (!type)
            return type.error();
        *pFlags = *type;
        return NO_ERROR;
    }
    if (got >= 2 && head[0] == '#' && head[1] == '!') {
        *pFlags = FAPPTYP_WINDOWCOMPAT;
        return NO_ERROR;
    }
    if (got >= 2 && head[0] == 'M' && head[1] == 'Z') {
        *pFlags = FAPPTYP_DOS;
        return NO_ERROR;
    }
    return ERROR_INVALID_EXE_SIGNATURE;
}
