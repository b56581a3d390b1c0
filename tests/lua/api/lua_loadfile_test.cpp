// Loading script files: text and precompiled files, CR LF line ends, UTF-16
// text, missing files, and the hook through which the engine's file layer
// supplies the files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "lua_test_state.h"
#include "support/temp_folder.h"

namespace {

// Turns byte strings into files or pipes, loads and runs them on one Lua state, and compares a
// single string that holds either the first result or the status and error message. The tests go
// through runFile; runPipe hands it a descriptor path, while compiled and utf16 only prepare
// bytes. These helpers share the state, so they clear its stack before they return. One test swaps
// the file layer for one in memory and has to put the former one back.
class LuaLoadFile : public testing::Test {
protected:
    // Answers the full path, which the tests also need to build the error messages they expect.
    std::string write(const std::string& name, const std::string& bytes) {
        dir_.Write(name, bytes);
        return dir_ / name;
    }

    // Loads and runs a file; answers its first result as text, or the error.
    std::string runFile(const std::string& path) {
        lua_State* L = state_.L;
        int status = luaL_loadfile(L, path.c_str());
        // The call happens only if loading left a function on the stack. One status thus covers
        // both phases: in these tests 3 is a syntax error, 2 an unreadable file and 1 a run-time
        // error.
        if (status == 0) status = lua_pcall(L, 0, 1, 0);
        std::string out;
        if (status != 0) {
            out = "error " + std::to_string(status) + ": " + lua_tostring(L, -1);
        } else {
            // Converting through the script's own tostring lets nil and numbers be compared as
            // text. The function has to lie below its argument, hence the insert.
            lua_getglobal(L, "tostring");
            lua_insert(L, -2);
            lua_call(L, 1, 1);
            out = lua_tostring(L, -1);
        }
        // Cleared only after the text is copied to out, because the string from lua_tostring
        // belongs to the state.
        lua_settop(L, 0);
        return out;
    }

    // The chunk that compiling the code gives, as lua_dump writes it.
    std::string compiled(const char* code) {
        lua_State* L = state_.L;
        EXPECT_EQ(luaL_loadbuffer(L, code, strlen(code), "=chunk"), 0);
        std::string chunk;
        lua_dump(
            L,
            [](lua_State*, const void* p, size_t n, void* ud) {
                // The writer may be called many times for one chunk, so each piece is appended.
                // The length is explicit because chunks contain zero bytes.
                static_cast<std::string*>(ud)->append(static_cast<const char*>(p), n);
                return 0;
            },
            &chunk);
        lua_settop(L, 0);
        return chunk;
    }

    // Loads and runs the bytes from a pipe, which cannot seek nor be opened twice.
    std::string runPipe(const std::string& bytes) {
        int fds[2];
        if (pipe(fds) != 0) return "no pipe";
        // Everything is written before anyone reads, so the bytes must fit into the pipe's buffer
        // or this call would block.
        EXPECT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fds[1]);
        // With the write end closed, the loader meets the end of file after the last byte instead
        // of waiting for more.
        std::string result = runFile("/dev/fd/" + std::to_string(fds[0]));
        ::close(fds[0]);
        return result;
    }

    static std::string utf16(const std::u16string& text) {
        // The mark FF FE announces low byte first, and the loop keeps to that order: U+263A
        // becomes 3A 26.
        std::string bytes = "\xFF\xFE";
        for (char16_t c : text) {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
        return bytes;
    }

    test_support::TempFolder dir_{"lua_loadfile"};
    LuaTestState state_;
};

TEST_F(LuaLoadFile, TextFiles) {
    EXPECT_EQ(runFile(write("plain.lua", "local x = 2\nreturn x * 21\n")), "42");
    // CR LF inside the long string counts as one line end: a, LF and b make length 3.
    EXPECT_EQ(runFile(write("crlf.lua", "local s = [[a\r\nb]]\r\nreturn string.len(s) .. ':' .. s\r\n")), "3:a\nb");
    EXPECT_EQ(runFile(write("hash.lua", "#!/usr/bin/env luarun\nreturn 'skipped'")), "skipped");
    // An empty file is a valid chunk without results; lua_pcall pads to the one result asked for,
    // with nil.
    EXPECT_EQ(runFile(write("empty.lua", "")), "nil");
}

TEST_F(LuaLoadFile, Utf16Text) {
    // The wide string holds one 16-bit unit and its tostring form has length 1; UTF-8 would have
    // taken three bytes.
    EXPECT_EQ(runFile(write("wide.lua", utf16(u"local w = L\"\u263A\" return string.len(tostring(w)) .. 'ok'"))), "1ok");
    // FE FF is not the mark: the bytes are read as 8-bit text.
    std::string reversed = "\xFE\xFFreturn 1";
    EXPECT_EQ(runFile(write("reversed.lua", reversed)).substr(0, 8), "error 3:");
}

TEST_F(LuaLoadFile, PrecompiledFiles) {
    const std::string chunk = compiled("return 'from chunk', 7");
    // A chunk holds CR LF byte pairs that text reading would change.
    EXPECT_EQ(runFile(write("binary.luac", chunk)), "from chunk");
    // Reading errors of precompiled chunks are run-time errors.
    EXPECT_EQ(runFile(write("damaged.luac", chunk.substr(0, chunk.size() - 3))),
              "error 1: unexpected end of file in " + (dir_ / "damaged.luac"));
}

TEST_F(LuaLoadFile, PipesAreReadFromTheirFirstByte) {
    // Telling a # line, the UTF-16 mark and a precompiled chunk apart takes a look at the opening
    // bytes, which a pipe delivers once. The one-byte row is shorter than the two-byte mark.
    const struct {
        const char* label;
        std::string bytes;
        const char* result;
    } cases[] = {
        {"text", "return 'whole'", "whole"},
        {"one byte", "x", "error 3: /dev/fd/"},
        {"# line", "#!/usr/bin/env luarun\nreturn 'after'", "after"},
        {"CR LF", "local s = [[a\r\nb]]\r\nreturn string.len(s)", "3"},
        {"UTF-16 text", utf16(u"return 'wide'"), "wide"},
        {"precompiled", compiled("return 'from chunk'"), "from chunk"},
    };
    for (const auto& c : cases) {
        const std::string result = runPipe(c.bytes);
        // Only the beginning is compared, since the error text goes on with a descriptor number
        // that varies.
        EXPECT_EQ(result.substr(0, strlen(c.result)), c.result) << c.label << ": " << result;
    }
}

TEST_F(LuaLoadFile, MissingFile) {
    std::string path = dir_ / "missing.lua";
    EXPECT_EQ(runFile(path), "error 2: cannot read " + path + ": No such file or directory");
    EXPECT_EQ(lua_gettop(state_.L), 0);
}

TEST_F(LuaLoadFile, SyntaxErrorNamesTheFile) {
    std::string path = write("bad.lua", "x = = 1");
    std::string result = runFile(path);
    // The prefix "error 3: " has 9 characters; the line number and wording after the path are left
    // open.
    EXPECT_EQ(result.substr(0, 9 + path.size()), "error 3: " + path) << result;
}

// A file layer that serves files from memory.
struct MemoryFiles {
    std::string content;
    // Counts successful opens only, as an unknown name returns before the increment.
    int opens = 0;
    int lastMode = -1;
    struct Open {
        MemoryFiles* owner;
        // Index of the next byte to read; putting a byte back just lowers it.
        size_t pos;
    };
};

TEST_F(LuaLoadFile, FilesComeThroughTheInstalledFileLayer) {
    static MemoryFiles files;
    // The static object keeps its values when the test is repeated in one process, so it is reset
    // here.
    files = MemoryFiles{"return 'served'", 0, -1};
    // The lambdas capture nothing and so convert to plain function pointers; they reach the files
    // through the context, the last member.
    luaL_FileOps ops = {
        [](void* ctx, const char* name, int mode) -> void* {
            MemoryFiles* f = static_cast<MemoryFiles*>(ctx);
            if (std::string(name) != "virtual.lua") return nullptr;
            f->opens++;
            f->lastMode = mode;
            return new MemoryFiles::Open{f, 0};
        },
        [](void*, void* file) -> int {
            MemoryFiles::Open* o = static_cast<MemoryFiles::Open*>(file);
            if (o->pos >= o->owner->content.size()) return -1;
            // Without the unsigned cast, byte FF could come out as -1 and look like the end of the
            // file.
            return static_cast<unsigned char>(o->owner->content[o->pos++]);
        },
        [](void*, void* file) { static_cast<MemoryFiles::Open*>(file)->pos--; },
        [](void*, void* file, void* buf, size_t n) -> size_t {
            MemoryFiles::Open* o = static_cast<MemoryFiles::Open*>(file);
            size_t left = o->owner->content.size() - o->pos;
            if (n > left) n = left;
            memcpy(buf, o->owner->content.data() + o->pos, n);
            o->pos += n;
            return n;
        },
        [](void*, void* file) -> int {
            MemoryFiles::Open* o = static_cast<MemoryFiles::Open*>(file);
            return o->pos >= o->owner->content.size();
        },
        [](void*, void*) -> int { return 0; },
        [](void*, void* file) { delete static_cast<MemoryFiles::Open*>(file); },
        &files,
    };
    const luaL_FileOps* previous = luaL_setfileopener(&ops);
    EXPECT_EQ(runFile("virtual.lua"), "served");
    EXPECT_EQ(files.opens, 1);
    EXPECT_EQ(files.lastMode, 1);  // read as text
    EXPECT_EQ(runFile("elsewhere.lua").substr(0, 28), "error 2: cannot read elsewhe");
    files.content = "\x1bLua";  // a precompiled chunk is reopened without translation
    EXPECT_EQ(runFile("virtual.lua"), "error 1: unexpected end of file in virtual.lua");
    // One open for the first run and two for the chunk, first as text and then with mode 0.
    EXPECT_EQ(files.opens, 3);
    EXPECT_EQ(files.lastMode, 0);
    // The checks above are EXPECTs, which do not leave the function on failure, so this line is
    // reached before ops goes out of scope.
    luaL_setfileopener(previous);
}

}  // namespace
