// Bounded regular-file reads and a no-throw, no-build JSON check.
#include "platform/core/json_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "platform/core/json.h"

namespace openhouse {

namespace {

std::string LineAndColumn(const std::string& text, size_t offset) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Checks without building: every event is accepted except one level too many. Keys given
// twice are noted with their JSON pointer.
class Checker final : public Json::json_sax_t {
public:
    // Keeps a reference and a pointer to the caller's objects, so both must outlive the checker. A
    // null `duplicates` turns duplicate tracking off.
    Checker(const std::string& text, std::vector<std::string>* duplicates)
        : text_(text), duplicates_(duplicates) {}
    std::string why;

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override { return Enter(false); }
    bool key(string_t& k) override {
        Frame& f = stack_.back();
        // Stored before the duplicate test, because Pointer() reads it to name the last step of
        // the path.
        f.key = k;
        // insert() reports false for a key already seen in this object, so a key given three times
        // is noted twice. Without a list to fill, the key set stays empty and costs nothing.
        if (duplicates_ && !f.keys.insert(k).second) duplicates_->push_back(Pointer());
        return true;
    }
    bool end_object() override { return Leave(); }
    bool start_array(std::size_t) override { return Enter(true); }
    bool end_array() override { return Leave(); }
    bool parse_error(std::size_t position, const std::string& lastToken,
                     const nlohmann::detail::exception& ex) override {
        std::string what = ex.what();
        // "[json.exception.parse_error.101] parse error at line 3, column 5: syntax error ..."
        size_t at = what.find("parse error at ");
        if (at != std::string::npos) {
            // 15 is the length of "parse error at ", so the parser's own line, column and
            // explanation are kept and its bracketed prefix is dropped.
            why = "malformed JSON at " + what.substr(at + 15);
        } else {
            // This message carries no position, so one is worked out from the byte offset and the
            // bracketed prefix is cut off.
            size_t close = what.find("] ");
            // The parser has read the whole number when it finds it too large: point at its
            // first character.
            size_t start = position >= lastToken.size() ? position - lastToken.size() : position;
            why = "malformed JSON at " + LineAndColumn(text_, start) + ": " +
                  (close == std::string::npos ? what : what.substr(close + 2));
        }
        return false;
    }

private:
    // One open array or object. The stack of frames is both the nesting depth and the path to the
    // current value.
    struct Frame {
        bool array = false;
        size_t entries = 0;  // arrays: entries started so far
        std::string key;     // objects: the key being read
        std::set<std::string> keys;
    };
    bool Value() {
        // Only arrays count entries. The count goes up when an entry starts, so the current index
        // is `entries - 1`.
        if (!stack_.empty() && stack_.back().array) ++stack_.back().entries;
        return true;
    }
    bool Enter(bool array) {
        // Must run before the push: the new container is an entry of its parent, not of itself.
        Value();
        // The stack holds the containers already open, so the 64th level is accepted and the 65th
        // refused. Returning false stops the parser, and `why` keeps this message.
        if (static_cast<int>(stack_.size()) >= kMaxJsonDepth) {
            why = "JSON nested deeper than " + std::to_string(kMaxJsonDepth) +
                  " levels of arrays and objects";
            return false;
        }
        stack_.push_back(Frame{array, 0, {}, {}});
        return true;
    }
    bool Leave() {
        stack_.pop_back();
        return true;
    }
    // Builds the path from the outermost frame inwards. For a repeated key "b/c" in
    // {"a":[{"b/c":1,"b/c":2}]} it gives "/a/0/b~1c". The characters ~ and / are escaped as ~0 and
    // ~1 so that they can't be taken for separators.
    std::string Pointer() const {
        std::string p;
        for (const Frame& f : stack_) {
            p += '/';
            if (f.array) {
                p += std::to_string(f.entries - 1);
                continue;
            }
            for (char ch : f.key) p += ch == '~' ? "~0" : ch == '/' ? "~1" : std::string(1, ch);
        }
        return p;
    }
    const std::string& text_;
    std::vector<std::string>* duplicates_;
    std::vector<Frame> stack_;
};

}  // namespace

// On failure `text` is left empty and `why` holds the reason; on success `why` is not touched. A
// file of exactly maxBytes is accepted.
bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string& text,
                     std::string& why) {
    text.clear();
    // Non-blocking so that opening a FIFO returns at once; cleared before reading.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    // Asks about the open descriptor rather than the path, so the answer holds for the very file
    // that will be read, even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
        ::close(fd);
        return false;
    }
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        why = "larger than " + std::to_string(maxBytes) + " bytes";
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data arrived; nothing is lost by trying again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            ::close(fd);
            text.clear();
            return false;
        }
        if (n == 0) break;
        // The file may grow while it is read; the limit holds all the same.
        if (text.size() + static_cast<size_t>(n) > maxBytes) {
            why = "larger than " + std::to_string(maxBytes) + " bytes";
            ::close(fd);
            text.clear();
            return false;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

bool CheckJsonText(const std::string& text, std::string& why,
                   std::vector<std::string>* duplicateKeys) {
    Checker checker(text, duplicateKeys);
    // The parse also fails on anything but whitespace after the first complete value.
    if (Json::sax_parse(text, &checker)) return true;
    why = checker.why.empty() ? "malformed JSON" : checker.why;
    return false;
}

}  // namespace openhouse
