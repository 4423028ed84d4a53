// skyrocket-server's command line and its TLS.
#include <gmock/gmock.h>
#include <httplib.h>
#include <gtest/gtest.h>


#include "support/child_process.h"
#include "support/server_process.h"
#include "support/temp_folder.h"

namespace {

// Runs the real server binary as a child process and judges it from outside, by exit code, output
// and HTTP answers. One test goes through a table of command lines that must end by themselves,
// collecting each result in this struct. The other makes a certificate with openssl, starts a
// server that stays up, and asks for its health over TLS and then over plain HTTP. Each test keeps
// its files in a temporary folder of its own.
struct ServerRun {
    int exitCode = -1;
    std::string out, err;
};

/// Runs the server to its end (at most 20 s) with the arguments.
ServerRun RunServer(const std::vector<std::string>& args, const TempFolder& folder) {
    std::vector<std::string> argv{SKY_SERVER_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess process;
    const auto out = folder.Path() / "out.txt", err = folder.Path() / "err.txt";
    ServerRun run;
    // A failed start leaves the exit code at -1, which no case expects, so it shows as a failure.
    if (!process.Start(argv, {"", out.string(), err.string()})) return run;
    // A run past the 20 seconds gives no value and becomes -1 as well.
    run.exitCode = process.Wait(std::chrono::seconds(20)).value_or(-1);
    run.out = ReadWholeFile(out);
    run.err = ReadWholeFile(err);
    return run;
}

TEST(ServerCommandLine, RefusesWhatItCannotServe) {
    TempFolder folder;
    const std::string db = "sqlite:" + (folder.Path() / "s.db").string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        // In this table 0 is for help and version, 2 for arguments turned down, and 1 for
        // arguments that are well formed but fail in use.
        int exitCode;
        const char* says;
    } cases[] = {
        {"help", {"--help"}, 0, "--listen"},
        {"a version", {"--version"}, 0, "skyrocket-server"},
        {"an address without a port", {"--listen", "127.0.0.1", "--db", db}, 2, "not HOST:PORT"},
        {"a port past 65535", {"--listen", "127.0.0.1:70000", "--db", db}, 2, "not HOST:PORT"},
        {"a store of another kind", {"--db", "mysql://localhost/x"}, 2, "sqlite:FILE or postgresql://"},
        {"a certificate without its key", {"--tls-cert", "/etc/hostname", "--db", db}, 2, "--tls-key"},
        {"an unknown option", {"--frobnicate"}, 2, "frobnicate"},
        {"a score check neither on nor off", {"--score-check", "maybe", "--db", db}, 2, "--score-check"},
        {"fewer than no check workers", {"--check-workers", "-1", "--db", db}, 2, "--check-workers"},
        {"no minutes of flight to check", {"--check-minutes", "0", "--db", db}, 2, "--check-minutes"},
        {"a PostgreSQL that is not there",
         {"--listen", "127.0.0.1:0", "--db", "postgresql:///none?host=" + folder.Path().string()}, 1,
         "cannot connect to postgresql"},
        {"TLS files that are no PEM",
         {"--listen", "127.0.0.1:0", "--db", db, "--tls-cert", "/etc/hostname", "--tls-key", "/etc/hostname"}, 1,
         "cannot load the TLS certificate or key"},
    };
    for (const Case& c : cases) {
        const ServerRun run = RunServer(c.args, folder);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << "\n" << run.out << run.err;
        // Joins both streams, so a case need not say which of them carries the message.
        EXPECT_THAT(run.out + run.err, ::testing::HasSubstr(c.says)) << c.what;
    }
}

TEST(ServerCommandLine, ServesHttpsWithTheGivenCertificate) {
    TempFolder folder;
    const std::string cert = (folder.Path() / "cert.pem").string(), key = (folder.Path() / "key.pem").string();
    ChildProcess openssl;
    // The certificate names the IP address as a subject alternative name because the client below
    // connects by address and verifies it. The key is left without a passphrase, as nobody is
    // there to type one.
    ASSERT_TRUE(openssl.Start({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                               "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key,
                               "-out", cert},
                              {"", (folder.Path() / "openssl.txt").string(), (folder.Path() / "openssl.txt").string()}));
    // A timeout gives no value, which differs from 0 and stops the test here too.
    ASSERT_EQ(openssl.Wait(std::chrono::seconds(60)), 0);

    ServerProcess server;
    ASSERT_TRUE(server.Start({"--db", "sqlite:" + (folder.Path() / "s.db").string(), "--tls-cert", cert, "--tls-key", key},
                             folder.Path() / "server.log"))
        << server.Log();
    {
        httplib::SSLClient secure("127.0.0.1", server.Port());
        // A self-signed certificate is its own issuer, so the same file serves as the client's CA.
        secure.set_ca_cert_path(cert.c_str());
        secure.enable_server_certificate_verification(true);
        auto health = secure.Get("/healthz");
        ASSERT_TRUE(health) << httplib::to_string(health.error());
        EXPECT_EQ(health->status, 200);
        EXPECT_EQ(health->body, "ok");

        httplib::Client plain("127.0.0.1", server.Port());
        plain.set_read_timeout(5);
        auto refused = plain.Get("/healthz");
        // No answer at all and an answer other than 200 both pass; the status is read only if
        // there is a response.
        EXPECT_FALSE(refused && refused->status == 200) << "plain HTTP on the TLS port";
    }
    // Both clients have left their scope by now, so no idle connection of theirs can hold up the
    // stop.
    EXPECT_EQ(server.Terminate(), 0) << server.Log();
}

}  // namespace
