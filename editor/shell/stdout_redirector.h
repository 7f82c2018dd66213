// The console capture: while installed, the process's standard output (std::cout and C stdio's
// stdout) comes here instead of the terminal, and every written text that says something is
// handed on by new_text, which main_wnd_UI connects to its console.
//
// A write is one line of output (without its line end), or what was pending when the stream was
// flushed. Writes may come from any thread; new_text is emitted on the writing thread, so a
// receiver in the GUI thread gets the worker's lines queued, in the order printed, and the GUI
// thread's own lines at once.
#pragma once

#include <QObject>
#include <QString>
#include <cstdio>
#include <memory>
#include <mutex>
#include <streambuf>
#include <string>
#include <string_view>

class StdoutRedirector : public QObject {
    Q_OBJECT
public:
    explicit StdoutRedirector(QObject* parent = nullptr);
    ~StdoutRedirector() override;

    // std::cout and stdout now write here. Installing twice changes nothing.
    void install();
    // Standard output goes back to the process; pending text is written first.
    void remove();

    // Emits new_text with text when it is exactly one blank or holds anything but white space;
    // any other text made only of white space is dropped.
    void write(const QString& text);
    // Nothing to do: every write is handed on at once.
    void flush() {}

signals:
    void new_text(const QString& text);

private:
    class CoutBuffer;
    friend class CoutBuffer;

    // Bytes of either stream: each complete line is a write.
    void feed(std::string_view bytes);
    // What is pending is a write of its own.
    void sync();
    static ssize_t cookie_write(void* redirector, const char* bytes, size_t size);

    std::recursive_mutex mutex_;
    std::string pending_;
    std::unique_ptr<CoutBuffer> cout_buffer_;
    std::streambuf* saved_cout_ = nullptr;
    FILE* saved_stdout_ = nullptr;
    FILE* cookie_stream_ = nullptr;
};
