// Build-time generator of the shipped databases: runs the schema scripts given
// on the command line, in order, into a fresh SQLite file.
//
// A script may repeat lines over a range of two-digit numbers, so that yearly
// tables and month columns are written once:
//   -- @for YY 00..99
//   CREATE TABLE Mov{YY} (...);
//   -- @end
// Every "{YY}" of the lines between the two markers is replaced by 00, 01 ...;
// loops may nest (an inner loop sees the outer loop's values).
#include "platform/db/Collation.h"

#include <cstdio>
#include <fstream>
#include <regex>
#include <sqlite3.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

void replaceAll(std::string &text, const std::string &from, const std::string &to)
{
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Expands the @for loops from line i into out, up to the @end of the loop
// being read (inLoop) or the end of the script; false on a malformed loop.
bool expand(const std::vector<std::string> &lines, std::size_t &i, bool inLoop,
            std::vector<std::string> &out, std::string &error)
{
    static const std::regex loop(R"(^\s*--\s*@for\s+([A-Za-z]+)\s+(\d+)\.\.(\d+)\s*$)");
    static const std::regex end(R"(^\s*--\s*@end\s*$)");
    while (i < lines.size()) {
        std::smatch m;
        const std::string &line = lines[i];
        if (std::regex_match(line, end)) {
            if (!inLoop) {
                error = "@end without @for";
                return false;
            }
            return true;
        }
        if (!std::regex_match(line, m, loop)) {
            out.push_back(line);
            ++i;
            continue;
        }
        const std::string name = "{" + m[1].str() + "}";
        const int from = std::stoi(m[2].str());
        const int to = std::stoi(m[3].str());
        const std::size_t width = m[2].str().size();
        ++i;
        std::vector<std::string> body;
        if (!expand(lines, i, true, body, error))
            return false;
        if (i >= lines.size()) {
            error = "@for without @end";
            return false;
        }
        ++i; // past @end
        for (int v = from; v <= to; ++v) {
            std::string value = std::to_string(v);
            if (value.size() < width)
                value.insert(0, width - value.size(), '0');
            for (std::string copy : body) {
                replaceAll(copy, name, value);
                out.push_back(std::move(copy));
            }
        }
    }
    if (inLoop) {
        error = "@for without @end";
        return false;
    }
    return true;
}

bool expandScript(const std::string &script, std::string &result, std::string &error)
{
    std::vector<std::string> lines;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::vector<std::string> out;
    std::size_t i = 0;
    if (!expand(lines, i, false, out, error))
        return false;
    for (const std::string &line : out)
        result += line + '\n';
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: qv_mkdb <output.mdb> <script.sql>...\n");
        return 2;
    }
    const std::string out = argv[1];
    const std::string tmp = out + ".tmp";
    std::remove(tmp.c_str());

    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        std::fprintf(stderr, "qv_mkdb: cannot create %s\n", tmp.c_str());
        return 1;
    }
    db::registerCollation(db);
    bool ok = true;
    for (int i = 2; i < argc && ok; ++i) {
        std::ifstream in(argv[i]);
        std::stringstream ss;
        ss << in.rdbuf();
        if (!in) {
            std::fprintf(stderr, "qv_mkdb: cannot read %s\n", argv[i]);
            ok = false;
            break;
        }
        std::string script;
        std::string loopError;
        if (!expandScript(ss.str(), script, loopError)) {
            std::fprintf(stderr, "qv_mkdb: %s: %s\n", argv[i], loopError.c_str());
            ok = false;
            break;
        }
        char *err = nullptr;
        if (sqlite3_exec(db, script.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::fprintf(stderr, "qv_mkdb: %s: %s\n", argv[i], err ? err : "?");
            sqlite3_free(err);
            ok = false;
        }
    }
    sqlite3_close(db);
    if (!ok || std::rename(tmp.c_str(), out.c_str()) != 0) {
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}
