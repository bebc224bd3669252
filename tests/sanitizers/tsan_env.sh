# Environment for running the test suite built with -fsanitize=thread:
#   . tests/sanitizers/tsan_env.sh && xvfb-run -a ctest --test-dir build-tsan
# Any report fails the test that raised it; only reports inside Mesa's libraries are
# suppressed, by library name (tsan.supp says which and why).
here=$(cd "$(dirname "${BASH_SOURCE[0]:-$0}")" && pwd)
export TSAN_OPTIONS=halt_on_error=1:abort_on_error=0:exitcode=66:second_deadlock_stack=1:suppressions=$here/tsan.supp:print_suppressions=0
unset here
# With no session bus, SDL's D-Bus client autolaunches one: a fork from a process whose boot
# worker may be inside the sanitizer's allocator at that moment, which deadlocks the child
# under TSan (never without it). A bus address that cannot be reached fails at once instead.
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/openhouse-test-bus
