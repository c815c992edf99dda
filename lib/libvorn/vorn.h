/* libvorn: the kernel's strnvisx, exported under the name vornns_strnvisx. */
#ifndef LIBVORN_VORN_H
#define LIBVORN_VORN_H

#include "strnvisx.h" /* the option bits and the contract */

#ifdef __cplusplus
extern "C" {
#endif

/* strnvisx, as libvorn exports it: same arguments, same result. */
int vornns_strnvisx(char *dst, size_t dlen, const char *src, size_t slen, int flags);

#ifdef __cplusplus
}
#endif

#endif /* LIBVORN_VORN_H */
