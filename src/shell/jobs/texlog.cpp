// SPDX-License-Identifier: GPL-2.0-or-later
#include "jobs/texlog.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// TeX breaks the lines of its log after this many characters.
constexpr size_t cchLogLine = 79;

// The log's lines with TeX's breaks taken out again, so that a long file
// name is whole.
std::vector<std::string> LogLines(std::string_view log)
{
    std::vector<std::string> lines;
    std::string current;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string_view::npos)
            end = log.size();
        std::string_view line = log.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        current += line;
        if (line.size() != cchLogLine) {
            lines.push_back(current);
            current.clear();
        }
        start = end + 1;
    }
    if (!current.empty())
        lines.push_back(current);
    return lines;
}

// "FILE:LINE: message": the line, or 0.
ULONG FileLineError(const std::string& line, std::string& file)
{
    for (size_t colon = line.find(':'); colon != std::string::npos; colon = line.find(':', colon + 1)) {
        size_t digits = colon + 1;
        while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
            digits++;
        if (colon == 0 || digits == colon + 1 || line.compare(digits, 2, ": ") != 0)
            continue;
        file = line.substr(0, colon);
        return strtoul(line.c_str() + colon + 1, nullptr, 10);
    }
    return 0;
}

// What follows an opening parenthesis is a file TeX opened when it looks
// like a path: TeX prints "(./chap.tex" and "(/usr/share/.../article.cls".
bool LooksLikeFile(const std::string& name)
{
    return name.starts_with("./") || name.starts_with("../") || name.starts_with('/')
        || name.find('.') != std::string::npos;
}

// Follows the files opened and closed along one line of the log.
void FollowFiles(const std::string& line, std::vector<std::string>& files)
{
    for (size_t i = 0; i < line.size(); i++) {
        if (line[i] == '(') {
            size_t end = line.find_first_of(" ()", i + 1);
            if (end == std::string::npos)
                end = line.size();
            files.push_back(line.substr(i + 1, end - i - 1));
            i = end - 1;
        } else if (line[i] == ')' && !files.empty()) {
            files.pop_back();
        }
    }
}

} // namespace

BOOL FindTexError(std::string_view log, PSZ pszFile, ULONG cbFile, PULONG pulLine)
{
    std::vector<std::string> lines = LogLines(log);
    std::vector<std::string> files;
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string& line = lines[i];
        std::string file;
        ULONG ulLine = FileLineError(line, file);
        if (ulLine == 0 && line.starts_with("! ")) {
            for (size_t j = i + 1; j < lines.size() && ulLine == 0; j++)
                if (lines[j].starts_with("l.") && lines[j].size() > 2 && lines[j][2] >= '0' && lines[j][2] <= '9')
                    ulLine = strtoul(lines[j].c_str() + 2, nullptr, 10);
            for (auto open = files.rbegin(); open != files.rend() && file.empty(); ++open)
                if (LooksLikeFile(*open))
                    file = *open;
            if (ulLine == 0 || file.empty())
                return FALSE;
        }
        if (ulLine != 0) {
            if (file.size() + 1 > cbFile)
                return FALSE;
            strcpy(pszFile, file.c_str());
            *pulLine = ulLine;
            return TRUE;
        }
        FollowFiles(line, files);
    }
    return FALSE;
}
