// The serving loop shared by the generated SOAP peers: binds to a free port on loopback, prints
// the port on its first line of output, and serves one request per connection until its
// standard input closes (the test that started it has gone). Include after the generated soapH.h.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace peer {

// The flags a peer's soap context runs with (strict peers also refuse what the schema does not allow).
int flags();

inline bool parentGone() {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    char c;
    return (p.revents & (POLLHUP | POLLERR)) || read(STDIN_FILENO, &c, 1) <= 0;
}

inline int serve() {
    soap* s = soap_new1(flags());
    s->bind_flags = SO_REUSEADDR;
    s->accept_timeout = 1;  // seconds: to look at stdin between connections
    s->recv_timeout = 10;
    s->send_timeout = 10;
    if (!soap_valid_socket(soap_bind(s, "127.0.0.1", 0, 16))) {
        soap_print_fault(s, stderr);
        return 1;
    }
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(s->master, reinterpret_cast<sockaddr*>(&a), &len);
    std::printf("%d\n", int(ntohs(a.sin_port)));
    std::fflush(stdout);
    while (!parentGone()) {
        if (!soap_valid_socket(soap_accept(s))) {
            if (s->errnum == 0) continue;  // time-out
            soap_print_fault(s, stderr);
            break;
        }
        soap_serve(s);
        soap_destroy(s);
        soap_end(s);
    }
    soap_free(s);
    return 0;
}

}  // namespace peer

int main() {
    return peer::serve();
}
