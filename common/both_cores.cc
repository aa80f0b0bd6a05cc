/*
 * Splits [0, n) at n / 2 and runs the upper half on a new thread and the lower half on the caller.
 * It joins the thread before rethrowing, so work never runs past the call.
 */
#include "common/both_cores.h"

#include <exception>
#include <system_error>
#include <thread>

namespace jf {

void SplitOnBothCores(size_t n, size_t min_for_two, const std::function<void(size_t from, size_t to)>& work) {
  if (n < min_for_two || n < 2) {
    work(0, n);
    return;
  }
  const size_t half = n / 2;
  std::exception_ptr second_error;
  std::thread second;
  try {
    second = std::thread([&] {
      try {
        work(half, n);
      } catch (...) {
        second_error = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    // When no thread can be started, the whole range runs here as one call.
    work(0, n);
    return;
  }
  std::exception_ptr first_error;
  try {
    work(0, half);
  } catch (...) {
    first_error = std::current_exception();
  }
  second.join();
  if (first_error) std::rethrow_exception(first_error);
  if (second_error) std::rethrow_exception(second_error);
}

}  // namespace jf
