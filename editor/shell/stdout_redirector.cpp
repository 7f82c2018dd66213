/*
 * Diverts the process's standard output into a Qt signal. std::cout gets a streambuf with no put
 * area, and stdout is replaced by a glibc cookie stream; both hand their bytes to feed. feed
 * splits the bytes into lines under a recursive mutex and passes each line to write. remove, also
 * run by the destructor, restores both streams and hands on any text left without a line end.
 */
#include "editor/shell/stdout_redirector.h"

#include <iostream>

// std::cout's buffer while the capture is installed: no put area, so every character and every
// block reaches the redirector as it is written.
class StdoutRedirector::CoutBuffer : public std::streambuf {
public:
    explicit CoutBuffer(StdoutRedirector& owner) : owner_(owner) {}

protected:
    int_type overflow(int_type c) override {
        // EOF carries no character; not_eof reports it as success.
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char character = traits_type::to_char_type(c);
        owner_.feed(std::string_view(&character, 1));
        return c;
    }
    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        owner_.feed(std::string_view(bytes, static_cast<size_t>(count)));
        return count;
    }
    // std::flush and std::endl reach here, so text without a line end is handed on at that point.
    int sync() override {
        owner_.sync();
        return 0;
    }

private:
    StdoutRedirector& owner_;
};

StdoutRedirector::StdoutRedirector(QObject* parent) : QObject(parent) {}

StdoutRedirector::~StdoutRedirector() { remove(); }

void StdoutRedirector::install() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // A non-null cookie stream marks the capture as installed, so a second install returns here.
    if (cookie_stream_ != nullptr) return;
    // Earlier buffered output is flushed first so it still reaches the terminal, not the capture.
    std::cout.flush();
    std::fflush(stdout);
    cout_buffer_ = std::make_unique<CoutBuffer>(*this);
    saved_cout_ = std::cout.rdbuf(cout_buffer_.get());
    cookie_io_functions_t functions{};
    functions.write = &StdoutRedirector::cookie_write;
    cookie_stream_ = fopencookie(this, "w", functions);
    if (cookie_stream_ == nullptr) return;
    // Line-buffered: stdio calls cookie_write at each '\n', or when BUFSIZ bytes have piled up.
    std::setvbuf(cookie_stream_, nullptr, _IOLBF, BUFSIZ);
    // glibc's stdout is an ordinary variable that may be set.
    saved_stdout_ = stdout;
    stdout = cookie_stream_;
}

void StdoutRedirector::remove() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (saved_cout_ != nullptr) {
        std::cout.flush();
        std::cout.rdbuf(saved_cout_);
        saved_cout_ = nullptr;
    }
    if (cookie_stream_ != nullptr) {
        // stdout is restored before fclose, so the final flush of the cookie stream still reaches
        // cookie_write while new writes go to the process.
        stdout = saved_stdout_;
        std::fclose(cookie_stream_);
        cookie_stream_ = nullptr;
    }
    sync();
}

void StdoutRedirector::write(const QString& text) {
    // For example " " and " x " are emitted as they are, while "  " and "\t" are dropped.
    if (text == " " || !text.trimmed().isEmpty()) emit new_text(text);
}

void StdoutRedirector::feed(std::string_view bytes) {
    // The mutex is recursive because remove calls sync while holding it, and a receiver connected
    // directly may print again from inside write.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    pending_.append(bytes);
    // For example "a\nb\nc" emits "a" and then "b", and keeps "c" pending.
    for (size_t end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
        const std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        write(QString::fromUtf8(line));
    }
}

void StdoutRedirector::sync() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (pending_.empty()) return;
    // pending_ is cleared after the move because a moved-from string has no guaranteed content.
    const std::string text = std::move(pending_);
    pending_.clear();
    write(QString::fromUtf8(text));
}

ssize_t StdoutRedirector::cookie_write(void* redirector, const char* bytes, size_t size) {
    auto* self = static_cast<StdoutRedirector*>(redirector);
    self->feed(std::string_view(bytes, size));
    // Each stdio block is synced at once, so printf text without a line end appears now instead of
    // waiting for the next line.
    self->sync();
    return static_cast<ssize_t>(size);
}
