// SPDX-License-Identifier: BSD-2-Clause
#include "filled_pipe.h"

#include <fcntl.h>
#include <unistd.h>

namespace vorn_test {

int filled_pipe(const void *p, size_t n)
{
	int fds[2];
	if (pipe2(fds, O_CLOEXEC) != 0)
		return -1;
	const int room = fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
	// A pipe with room for all of it takes it in one write.
	if (room < 0 || n > static_cast<size_t>(room) ||
	    (n != 0 && write(fds[1], p, n) != static_cast<ssize_t>(n))) {
		close(fds[0]);
		close(fds[1]);
		return -1;
	}
	close(fds[1]);
	return fds[0];
}

} // namespace vorn_test
