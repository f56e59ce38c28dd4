// SPDX-License-Identifier: GPL-2.0-or-later
// Program types from a file's first bytes: an ELF program that links a GUI
// toolkit is a PM program, any other ELF program or a "#!" script a text
// program in a window, an "MZ" file a DOS program.

#include "dos/drivepath.h"
#include "result.h"

#include <os2/dos.h>
#include <os2/errors.h>

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Libraries that only a program with windows of its own links.
constexpr std::string_view guiLibraries[] = {
    "libX11.so",
    "libxcb.so",
    "libwayland-client.so",
    "libgtk-",
    "libgdk-",
    "libQt5Gui.so",
    "libQt6Gui.so",
    "libQt5Widgets.so",
    "libQt6Widgets.so",
    "libSDL",
};

// Reads of an ELF file's headers with the sizes and byte order the file gives;
// every read is checked against the file, so a damaged file is just a program
// without known libraries.
class ElfReader {
public:
    ElfReader(int fd, bool wide, bool swap)
        : fd_(fd)
        , wide_(wide)
        , swap_(swap)
    {
    }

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

    // The file's DT_NEEDED names.
    std::vector<std::string> neededLibraries() const
    {
        return wide_ ? needed<Elf64_Ehdr, Elf64_Phdr, Elf64_Dyn>() : needed<Elf32_Ehdr, Elf32_Phdr, Elf32_Dyn>();
    }

private:
    template <typename Ehdr, typename Phdr, typename Dyn> std::vector<std::string> needed() const
    {
        std::vector<std::string> names;
        Ehdr eh;
        if (!bytes(0, &eh, sizeof eh) || fix(eh.e_phentsize) != sizeof(Phdr))
            return names;
        std::vector<Phdr> phdrs(fix(eh.e_phnum));
        if (!bytes(fix(eh.e_phoff), phdrs.data(), phdrs.size() * sizeof(Phdr)))
            return names;

        std::optional<Phdr> dynamic;
        for (const auto& ph : phdrs)
            if (fix(ph.p_type) == PT_DYNAMIC)
                dynamic = ph;
        constexpr uint64_t maxTable = 1 << 20;
        if (!dynamic || fix(dynamic->p_filesz) > maxTable)
            return names;
        std::vector<Dyn> dyns(fix(dynamic->p_filesz) / sizeof(Dyn));
        if (!bytes(fix(dynamic->p_offset), dyns.data(), dyns.size() * sizeof(Dyn)))
            return names;

        uint64_t strtab = 0, strsz = 0;
        std::vector<uint64_t> offsets;
        for (const auto& d : dyns) {
            auto tag = fix(d.d_tag);
            if (tag == DT_NULL)
                break;
            if (tag == DT_NEEDED)
                offsets.push_back(fix(d.d_un.d_val));
            else if (tag == DT_STRTAB)
                strtab = fix(d.d_un.d_ptr);
            else if (tag == DT_STRSZ)
                strsz = fix(d.d_un.d_val);
        }
        if (strsz == 0 || strsz > maxTable)
            return names;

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
            return names;
        for (uint64_t o : offsets)
            if (o < table.size())
                names.emplace_back(table.c_str() + o);
        return names;
    }

    int fd_;
    bool wide_;
    bool swap_;
};

class File {
public:
    explicit File(const std::string& path)
        : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
    }
    ~File()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

bool linksGuiToolkit(const ElfReader& elf)
{
    for (const auto& lib : elf.neededLibraries())
        for (std::string_view gui : guiLibraries)
            if (std::string_view(lib).starts_with(gui))
                return true;
    return false;
}

os2::Result<ULONG> elfType(int fd, const unsigned char* ident)
{
    bool wide = ident[EI_CLASS] == ELFCLASS64;
    if (!wide && ident[EI_CLASS] != ELFCLASS32)
        return os2::Failure { ERROR_INVALID_EXE_SIGNATURE };
    bool little = ident[EI_DATA] == ELFDATA2LSB;
    if (!little && ident[EI_DATA] != ELFDATA2MSB)
        return os2::Failure { ERROR_INVALID_EXE_SIGNATURE };
    ElfReader elf(fd, wide, little != (std::endian::native == std::endian::little));

    uint16_t type;
    if (!elf.bytes(offsetof(Elf64_Ehdr, e_type), &type, sizeof type))
        return os2::Failure { ERROR_INVALID_EXE_SIGNATURE };
    type = elf.fix(type);
    // Object files and core dumps are ELF files too, but no programs.
    if (type != ET_EXEC && type != ET_DYN)
        return os2::Failure { ERROR_INVALID_EXE_SIGNATURE };
    return ULONG(linksGuiToolkit(elf) ? FAPPTYP_WINDOWAPI : FAPPTYP_WINDOWCOMPAT);
}

} // namespace

APIRET APIENTRY DosQueryAppType(PCSZ pszName, PULONG pFlags)
{
    if (!pszName || !pFlags)
        return ERROR_INVALID_PARAMETER;
    os2::dos::DrivePath path;
    if (APIRET rc = os2::dos::resolveDrivePath(pszName, path))
        return rc;
    if (!path.exists)
        return ERROR_FILE_NOT_FOUND;
    struct stat st;
    if (stat(path.linuxPath.c_str(), &st) != 0)
        return ERROR_FILE_NOT_FOUND;
    if (S_ISDIR(st.st_mode))
        return ERROR_ACCESS_DENIED;

    File file(path.linuxPath);
    if (file.fd() < 0)
        return ERROR_ACCESS_DENIED;
    unsigned char head[EI_NIDENT] = {};
    ssize_t got = pread(file.fd(), head, sizeof head, 0);
    if (got >= SELFMAG && std::memcmp(head, ELFMAG, SELFMAG) == 0) {
        if (got != EI_NIDENT)
            return ERROR_INVALID_EXE_SIGNATURE;
        os2::Result<ULONG> type = elfType(file.fd(), head);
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
