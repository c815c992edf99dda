/* SPDX-License-Identifier: BSD-2-Clause */
// What the paged test kernels (all but mips and the pc ones) map: the
// image's sections, the stack and the two windows, from the symbols of
// common/paged.ld.  Every page between them stays unmapped, so that a stray
// access faults.
#ifndef METAL_PAGED_H
#define METAL_PAGED_H

#include <stdint.h>

#include "layout.h"

extern "C" unsigned char __text_start[], __text_end[], __rodata_end[], __data_end[],
	__stack_bottom[], __stack_top[], __source_window[], __dest_window[];

struct region {
	const unsigned char *begin, *end;
	uint64_t attributes; // the architecture's bits for a page of it
};

// Calls map on each region, given the architecture's page bits for code,
// for constants and for data.
template <typename Map> void map_regions(uint64_t text, uint64_t rodata, uint64_t data, Map map)
{
	const region regions[] = {
		{__text_start, __text_end, text},
		{__text_end, __rodata_end, rodata},
		{__rodata_end, __data_end, data},
		{__stack_bottom, __stack_top, data},
		{__source_window, __source_window + WINDOW_SIZE, data},
		{__dest_window, __dest_window + WINDOW_SIZE, data},
	};
	for (const region &r : regions)
		map(r);
}

#endif
