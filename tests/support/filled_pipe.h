/* SPDX-License-Identifier: BSD-2-Clause */
// A pipe that holds its bytes whole, for a reader that must meet a pipe.
#ifndef VORN_TESTS_FILLED_PIPE_H
#define VORN_TESTS_FILLED_PIPE_H

#include <stddef.h>

namespace vorn_test {

// The read end of a pipe (close-on-exec) that holds p[0..n), up to 1 MiB,
// with its writer closed, so that reads take it all and then see its end;
// -1 if no pipe holds it.
int filled_pipe(const void *p, size_t n);

} // namespace vorn_test

#endif
