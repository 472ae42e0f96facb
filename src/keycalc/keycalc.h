// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// C interface of libkeycalc.so, the library that answers a GameSpy master's
// challenge. It keeps no state and holds no key: every call gets the
// challenge and the game's secret key from the caller.
//
// The library has no initialisation entry point: the Linux loader needs
// none, and loading or unloading it has no side effects.

#define KEYCALC_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

// Computes the validation string for the challenge src with the secret key.
// src is scrambled in place (it holds the scrambled bytes afterwards); dst
// must hold at least 4 * (strlen(src) / 3) + 1 bytes. mode 2 mixes the key in
// once more; every other mode gives the plain answer. An empty or missing key
// yields an empty string and leaves src untouched. Returns dst.
KEYCALC_EXPORT char *gsseckey(char *dst, char *src, const char *key, int mode);

// The Base64 character for the 6-bit value v, or 0 for any other value.
KEYCALC_EXPORT char gsvalfunc(int v);

// First position of needle in haystack, ignoring the case of A-Z only, or
// null. An empty haystack never matches; an empty needle matches at the
// start of a non-empty haystack.
KEYCALC_EXPORT char *stristr(const char *haystack, const char *needle);

#ifdef __cplusplus
}
#endif

// Function types for callers that resolve the exports at run time.
typedef char *(*keycalc_gsseckey_fn)(char *dst, char *src, const char *key, int mode);
typedef char (*keycalc_gsvalfunc_fn)(int v);
typedef char *(*keycalc_stristr_fn)(const char *haystack, const char *needle);
