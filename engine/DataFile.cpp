/*
 * Reads files within a byte limit, parses JSON within a nesting limit, and opens files for
 * writing. Reading and parsing are separate steps: the caller passes the text from one to the
 * other. Both openers open without blocking first and then check the descriptor itself with fstat,
 * so the check and the later use concern the same file even if the path changes in between.
 */
#include "engine/DataFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {
bool ReadDataFile(const std::filesystem::path& path, std::uintmax_t maxBytes, std::string& out, std::string& error,
                  const char* what) {
    auto tooLarge = [&](std::uintmax_t bytes) {
        return path.string() + ": the file is " + std::to_string(bytes) + " bytes; " + what + " may hold at most " +
               std::to_string(maxBytes) + " bytes";
    };
    // Non-blocking, so a FIFO opens at once instead of waiting for a writer;
    // fstat then turns it away with every other thing that is not a file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = path.string() + ": cannot open the file";
        return false;
    }
    // Closes the descriptor on every return below, so no error path needs its own close.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = path.string() + ": cannot read the file";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = path.string() + ": not a file";
        return false;
    }
    if (std::uintmax_t(st.st_size) > maxBytes) {
        error = tooLarge(std::uintmax_t(st.st_size));
        return false;
    }
    // Filled apart from `out`, so a failed read leaves the caller's string as it was.
    std::string text;
    text.reserve(size_t(st.st_size));
    char chunk[65536];
    // Bounded again while reading, for a file that grows under us.
    while (text.size() <= maxBytes) {
        // With a limit of 1048576, sixteen full chunks reach it exactly; the loop condition still
        // holds, and one more read tells the end of the file from a byte too many.
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            // A signal interrupted the read before any data came: try again.
            if (errno == EINTR) continue;
            error = path.string() + ": cannot read the file";
            return false;
        }
        if (n == 0) break;
        text.append(chunk, size_t(n));
    }
    if (text.size() > maxBytes) {
        error = tooLarge(text.size()) + " (or more)";
        return false;
    }
    out = std::move(text);
    error.clear();
    return true;
}

bool JsonNestingWithin(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            // A backslash covers just the next character, so in "a\"[" the escaped quote does not
            // end the string and the bracket is not counted.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                // With maxDepth 1, "[[1]]" stops at its second bracket, while "[1][2]" passes
                // because the depth falls back to 0 in between.
                if (++depth > maxDepth) return false;
                break;
            case ']':
            case '}':
                // Stray closing brackets must not take the depth below zero, or they would hide
                // later nesting.
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return true;
}

namespace {
template <class Json>
Json Parse(std::string_view text, std::string& error, int maxDepth) {
    if (!JsonNestingWithin(text, maxDepth)) {
        error = "nested deeper than " + std::to_string(maxDepth) + " levels";
        return Json(Json::value_t::discarded);
    }
    // Cleared before parsing, so a discarded value with an empty error means a syntax failure; the
    // last argument, false, turns exceptions off.
    error.clear();
    return Json::parse(text.begin(), text.end(), nullptr, false);
}
}  // namespace

nlohmann::json ParseDataJson(std::string_view text, std::string& error, int maxDepth) {
    return Parse<nlohmann::json>(text, error, maxDepth);
}
nlohmann::ordered_json ParseDataJsonOrdered(std::string_view text, std::string& error, int maxDepth) {
    return Parse<nlohmann::ordered_json>(text, error, maxDepth);
}

int OpenDataFileForWrite(const std::filesystem::path& path, bool append) {
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    flags |= append ? O_APPEND : O_TRUNC;
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after close(), which may change errno itself.
        errno = EINVAL;
        return -1;
    }
    // Writes to a regular file never block; the flag only kept open() from waiting.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The caller owns the descriptor and must close it.
    return fd;
}

}  // namespace engine
