// SIMBAD look-ups against a small fake TAP service on 127.0.0.1, run by the test on a thread:
// it answers HEAD probes, and POSTs to /sync with the CSV rows of the identifiers it knows.
#include "toolkit/simbad.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/capture.h"
#include "toolkit/console.h"

namespace {

// Decodes a form value: '+' becomes a space and %XX becomes the byte whose two hex digits follow,
// so "a%27b+c" gives "a'b c".
std::string url_decoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Splits on the raw '&' before decoding, so a %26 inside a value stays part of that value; each
// pair splits at its first '=', pairs with no '=' are dropped and a repeated key keeps its last
// value.
std::map<std::string, std::string> form_fields(const std::string& body) {
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    // Using <= lets the loop visit the segment after the last '&', even when it is empty; it ends
    // once start passes the size.
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        const std::string pair = body.substr(start, end - start);
        const std::size_t eq = pair.find('=');
        if (eq != std::string::npos) fields[pair.substr(0, eq)] = url_decoded(pair.substr(eq + 1));
        start = end + 1;
    }
    return fields;
}

// The identifier of an ADQL string literal after "ident.id = ", quotes undoubled.
std::string queried_identifier(const std::string& query) {
    // Returns an empty string when the marker is absent; without a closing quote it returns
    // everything after the marker.
    const std::string marker = "ident.id = '";
    std::size_t pos = query.find(marker);
    if (pos == std::string::npos) return {};
    std::string id;
    for (pos += marker.size(); pos < query.size(); ++pos) {
        if (query[pos] == '\'') {
            // A doubled quote is one quote in the identifier, so 'O''Neil' reads back as O'Neil; a
            // single quote ends the literal.
            if (pos + 1 < query.size() && query[pos + 1] == '\'') {
                id += '\'';
                ++pos;
                continue;
            }
            break;
        }
        id += query[pos];
    }
    return id;
}

// A minimal HTTP server on the loopback: it accepts one connection at a time, records the decoded
// form fields of each POST to /sync, and answers every other request with an empty 200.
class FakeSimbad {
public:
    FakeSimbad() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // sin_port is still zero from value initialisation, so the kernel picks a free port, read
        // back by getsockname below.
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        listen(listener_, 8);
        // The thread starts last, once the socket is listening and port_ is set.
        server_ = std::thread([this] { serve(); });
    }
    ~FakeSimbad() {
        // stopping_ is set before the shutdown so that serve, woken from accept, does not wait for
        // another client.
        stopping_ = true;
        // Shutting down the listener makes the blocked accept return an error, so serve returns
        // and join can finish.
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        server_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/simbad/sim-tap"; }
    // Returns a copy taken under the lock, because the server thread appends to queries_ while
    // tests read it.
    std::vector<std::map<std::string, std::string>> queries() {
        std::lock_guard<std::mutex> lock(mutex_);
        return queries_;
    }

private:
    void serve() {
        while (!stopping_) {
            const int client = accept(listener_, nullptr, nullptr);
            // A failed accept, including the one the destructor causes, ends the server loop.
            if (client < 0) return;
            answer(client);
            close(client);
        }
    }
    // Reads until the blank line ending the headers has arrived together with Content-Length body
    // bytes, or until the peer closes or errors.
    void answer(int client) {
        std::string request;
        char buffer[4096];
        std::size_t header_end = std::string::npos, wanted = 0;
        while (true) {
            const ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<std::size_t>(n));
            if (header_end == std::string::npos &&
                (header_end = request.find("\r\n\r\n")) != std::string::npos) {
                const std::size_t cl = request.find("Content-Length: ");
                // stoul parses the digits after the header name and stops at the CR; a request
                // without that header, such as a HEAD probe, is expected to have no body.
                wanted = cl == std::string::npos ? 0 : std::stoul(request.substr(cl + 16));
            }
            if (header_end != std::string::npos && request.size() >= header_end + 4 + wanted) break;
        }
        std::string reply;
        // rfind with position 0 is a prefix test; only a POST whose request line targets
        // /simbad/sim-tap/sync gets CSV.
        if (request.rfind("POST ", 0) == 0 && request.find(" /simbad/sim-tap/sync ") != std::string::npos) {
            const auto fields = form_fields(request.substr(header_end + 4));
            {
                std::lock_guard<std::mutex> lock(mutex_);
                queries_.push_back(fields);
            }
            std::string body = "ra,dec,sp_type\n";
            const std::string id = fields.count("QUERY") ? queried_identifier(fields.at("QUERY")) : "";
            // Only the exact identifier Vega gets a row; any other name gets the header line
            // alone, which the client reports as an unknown object.
            if (id == "Vega") body += "279.23473479,38.78368896,\"A0Va\"\n";
            reply = "HTTP/1.1 200 OK\r\nContent-Type: text/csv\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        } else {
            reply = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        }
        // MSG_NOSIGNAL keeps a client that has already closed from raising SIGPIPE, which would
        // end the test process.
        send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
    }

    int listener_ = -1;
    int port_ = 0;
    // Atomic because the test thread writes it in the destructor while the server thread reads it.
    std::atomic<bool> stopping_{false};
    std::thread server_;
    // Guards queries_ between the server thread and queries().
    std::mutex mutex_;
    std::vector<std::map<std::string, std::string>> queries_;
};

class SimbadLookup : public testing::Test {
protected:
    // The lookups in these tests reach the fake service through this variable, set before each
    // test and removed after.
    void SetUp() override { setenv("KORVANE_SIMBAD_URL", fake_.url().c_str(), 1); }
    void TearDown() override { unsetenv("KORVANE_SIMBAD_URL"); }
    FakeSimbad fake_;
};

TEST_F(SimbadLookup, KnownNameResolves) {
    korvane_util::EquatorialPosition position;
    EXPECT_EQ(korvane_test::capture([&] { position = korvane_util::get_radec_from_simbad("Vega"); }).output,
              "");
    EXPECT_DOUBLE_EQ(position.ra, 279.23473479);
    EXPECT_DOUBLE_EQ(position.dec, 38.78368896);
    const auto object = korvane_util::query_simbad_object("Vega", fake_.url());
    ASSERT_TRUE(object.has_value());
    EXPECT_EQ(object->spectral_type, "A0Va");
    const auto queries = fake_.queries();
    // One POST comes from get_radec_from_simbad and one from query_simbad_object; both use the
    // same form fields.
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_EQ(queries[0].at("REQUEST"), "doQuery");
    EXPECT_EQ(queries[0].at("LANG"), "ADQL");
    EXPECT_EQ(queries[0].at("QUERY"), korvane_util::simbad_identifier_query("Vega"));
}

TEST_F(SimbadLookup, UnknownNameStopsWithTheTwoMessages) {
    EXPECT_FALSE(korvane_util::query_simbad_object("No such star", fake_.url()).has_value());
    const korvane_test::Captured run =
        korvane_test::capture([] { korvane_util::get_radec_from_simbad("No such star"); });
    // Status 1 means the lookup stopped; an unknown name prints two error lines, while
    // query_simbad_object just returns nothing for it.
    EXPECT_EQ(run.stop_status, 1) << "no stop";
    EXPECT_EQ(run.output, "ERROR: SIMBAD query error.\nERROR: Invalid object name: No such star\nEnd.\n");
}

// A name made of quotes, ADQL keywords and form separators reaches the service as one
// identifier: the literal cannot be closed and no form field can be added or replaced.
TEST_F(SimbadLookup, NameCannotChangeTheQuery) {
    const std::string name = "Vega' OR '1'='1' -- &FORMAT=votable&QUERY=SELECT * FROM basic";
    EXPECT_FALSE(korvane_util::query_simbad_object(name, fake_.url()).has_value());
    const auto queries = fake_.queries();
    ASSERT_EQ(queries.size(), 1u);
    // Four fields with FORMAT still csv: the &FORMAT= and &QUERY= inside the name arrived
    // percent-encoded and stayed in the QUERY value.
    EXPECT_EQ(queries[0].size(), 4u);
    EXPECT_EQ(queries[0].at("FORMAT"), "csv");
    // Undoubling the quotes of the literal gives back the name character for character.
    EXPECT_EQ(queried_identifier(queries[0].at("QUERY")), name);
    EXPECT_EQ(
        queries[0].at("QUERY"),
        "SELECT TOP 1 basic.ra, basic.dec, basic.sp_type FROM basic JOIN ident ON ident.oidref = basic.oid "
        "WHERE ident.id = 'Vega'' OR ''1''=''1'' -- &FORMAT=votable&QUERY=SELECT * FROM basic'");
}

TEST_F(SimbadLookup, DesignationWithCoordinatesNeedsNoQuery) {
    const auto position = korvane_util::get_radec_from_simbad("2MASS J05551028+0724255");
    // J05551028+0724255 reads as 05h55m10.28s and +07d24m25.5s; hours become degrees by a factor
    // 15, so RA is about 88.79 degrees.
    EXPECT_NEAR(position.ra, 15.0 * (5 + 55 / 60.0 + 10.28 / 3600.0), 1e-12);
    EXPECT_NEAR(position.dec, 7 + 24 / 60.0 + 25.5 / 3600.0, 1e-12);
    const auto sdss = korvane_util::get_radec_from_simbad("SDSS J123456.78-012345.6");
    EXPECT_NEAR(sdss.ra, 15.0 * (12 + 34 / 60.0 + 56.78 / 3600.0), 1e-12);
    EXPECT_NEAR(sdss.dec, -(1 + 23 / 60.0 + 45.6 / 3600.0), 1e-12);
    // Neither designation sent a request to the fake service.
    EXPECT_TRUE(fake_.queries().empty());
}

TEST(SimbadDesignation, OnlyWholeSexagesimalDesignationsAreDecoded) {
    // The rejected names include a pulsar name with only four digits on each side, a catalogue
    // number, hour 25, a J inside a longer word and a plain name.
    for (const char* name : {"PSR J1234+5678", "HD 4567", "J2500000+000000", "XJ053000+000000", "Vega"})
        EXPECT_FALSE(korvane_util::coordinates_from_designation(name).has_value()) << name;
}

TEST(SimbadUnreachable, ThreeLinesAndStatusOne) {
    // Port 1 of the loopback is closed: the connection is refused at once.
    setenv("KORVANE_SIMBAD_URL", "http://127.0.0.1:1/simbad/sim-tap", 1);
    const korvane_test::Captured run =
        korvane_test::capture([] { korvane_util::get_radec_from_simbad("Vega"); });
    // A refused connection also stops with status 1, but with the access-failure pair of lines
    // instead of the invalid-name pair.
    EXPECT_EQ(run.stop_status, 1) << "no stop";
    unsetenv("KORVANE_SIMBAD_URL");
    EXPECT_EQ(run.output, "ERROR : SIMBAD access fail.\nERROR: Not connected to Internet.\nEnd.\n");
    // query_simbad_object signals an unreachable service by throwing SimbadError, unlike an
    // unknown name, which gives an empty result.
    EXPECT_THROW(korvane_util::query_simbad_object("Vega", "http://127.0.0.1:1"), korvane_util::SimbadError);
}

}  // namespace
