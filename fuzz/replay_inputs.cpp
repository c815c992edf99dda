// SPDX-License-Identifier: BSD-2-Clause
#include "replay_inputs.h"

#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>

namespace vorn_replay {

std::vector<uint8_t> read_file(const std::string &path)
{
	std::vector<uint8_t> bytes;
	FILE *f = fopen(path.c_str(), "rb");
	if (!f) {
		perror(path.c_str());
		exit(2);
	}
	uint8_t buf[4096];
	// A 5000-byte file arrives as 4096 and then 904 bytes; an empty one gives an empty vector.
	for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;)
		bytes.insert(bytes.end(), buf, buf + n);
	fclose(f);
	return bytes;
}

std::vector<std::string> inputs(const std::string &path)
{
	struct stat st;
	if (stat(path.c_str(), &st) != 0) {
		perror(path.c_str());
		exit(2);
	}
	// A file named outright is taken even if its name starts with a dot.
	if (!S_ISDIR(st.st_mode))
		return {path};
	std::vector<std::string> files;
	DIR *d = opendir(path.c_str());
	if (!d) {
		perror(path.c_str());
		exit(2);
	}
	// readdir returns null both at the end and on an error; only errno tells them apart, so it
	// must start at zero.
	errno = 0;
	while (const dirent *e = readdir(d))
		if (e->d_name[0] != '.')
			files.push_back(path + "/" + e->d_name);
	if (errno != 0) {
		perror(path.c_str());
		exit(2);
	}
	closedir(d);
	// A corpus that reads as empty is a failure to read it, not a pass.
	if (files.empty()) {
		fprintf(stderr, "%s: no inputs in this folder\n", path.c_str());
		exit(2);
	}
	// readdir's order is up to the file system; names compare as strings, so 10 comes before 9.
	std::sort(files.begin(), files.end());
	return files;
}

} // namespace vorn_replay
