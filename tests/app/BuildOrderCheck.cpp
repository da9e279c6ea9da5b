// Compiled by the build-order tests only: a connection that holds the timers
// it is handed, declared with the timers above it (TIMERS_ABOVE, which
// compiles) or below it (TIMERS_BELOW, which must not: the timers would be
// built after the connection and destroyed before it).
#include "app/BuildOrder.h"

namespace {

struct Timers {};

class Connection {
public:
    explicit Connection(Timers& timers) : timers_(timers) {}
    Timers& Held() const { return timers_; }

private:
    Timers& timers_;
};

struct View {
#if defined(TIMERS_ABOVE)
    Declared<Timers, __LINE__> timers;
    Declared<Connection, __LINE__> connection{Built<__LINE__>(timers)};
#elif defined(TIMERS_BELOW)
    Declared<Connection, __LINE__> connection{Built<__LINE__>(timers)};
    Declared<Timers, __LINE__> timers;
#endif
};

} // namespace

int main() {
    View view;
    return &view.connection.Held() == &view.timers ? 0 : 1;
}
