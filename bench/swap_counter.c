// SPDX-License-Identifier: MIT
/* Counts buffer swaps and heap allocations of any GL program: LD_PRELOAD this library and set
 * SWAP_COUNTER_FILE. After every swap the file holds one fixed-width line
 *     <swaps> <first swap ns> <last swap ns> <allocations> <allocations on the swapping thread>
 *     <C++ allocations on the swapping thread>
 * (times on CLOCK_MONOTONIC) rewritten in place, so a reader polling it always sees a whole,
 * current line. Both GLX and EGL swaps are counted; the real functions are found with
 * RTLD_NEXT, or through the program's own proc-address lookups when it resolves them that way.
 * Allocations are counted by wrapping the C library's allocator entry points; operator new is
 * counted apart, since the GL driver and Xlib are C and allocate with malloc: in a steady frame
 * loop the C++ count is the program's own (and the shader compiler's, which runs only when a
 * new drawing state first appears). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

typedef void (*GlxSwapFn)(void *, unsigned long);
typedef unsigned (*EglSwapFn)(void *, void *);
typedef void *(*GetProcFn)(const char *);

static int counterFd = -2;
static unsigned long long swaps, firstNs, lastNs, longestNs;  /* longest gap between two swaps */
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;

/* Relaxed atomics: the figures are read once per swap, exact ordering does not matter. */
static unsigned long long allocations, swapThreadAllocations, swapThreadCxxAllocations;
static __thread int onSwapThread;

extern void *__libc_malloc(size_t);
extern void *__libc_calloc(size_t, size_t);
extern void *__libc_realloc(void *, size_t);
extern void *__libc_memalign(size_t, size_t);

static void countAllocation(void) {
    __atomic_add_fetch(&allocations, 1, __ATOMIC_RELAXED);
    if (onSwapThread) __atomic_add_fetch(&swapThreadAllocations, 1, __ATOMIC_RELAXED);
}

typedef void *(*NewFn)(size_t);
typedef void *(*NewNothrowFn)(size_t, const void *);
typedef void *(*NewAlignedFn)(size_t, size_t);

static void countCxxAllocation(void) {
    if (onSwapThread) __atomic_add_fetch(&swapThreadCxxAllocations, 1, __ATOMIC_RELAXED);
}

/* The C++ runtime's own operator new. A C program that loads C++ code with dlopen (a GL
 * driver built on LLVM) has the runtime outside the global scope, where RTLD_NEXT cannot see it. */
static void *cxxSymbol(const char *name) {
    void *p = dlsym(RTLD_NEXT, name);
    if (!p) {
        void *h = dlopen("libstdc++.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (h) p = dlsym(h, name);
    }
    if (!p) abort(); /* no runtime to forward to: better a clear stop than a null "object" */
    return p;
}

/* operator new and new[], plain, nothrow and aligned: counted, then the real one (which
 * allocates through malloc above and throws as the language requires). */
#define FORWARD_NEW(symbol, Type, params, args)                  \
    void *symbol params {                                        \
        static Type real;                                        \
        if (!real) real = (Type)cxxSymbol(#symbol);              \
        countCxxAllocation();                                    \
        return real args;                                        \
    }
FORWARD_NEW(_Znwm, NewFn, (size_t n), (n))
FORWARD_NEW(_Znam, NewFn, (size_t n), (n))
FORWARD_NEW(_ZnwmRKSt9nothrow_t, NewNothrowFn, (size_t n, const void *t), (n, t))
FORWARD_NEW(_ZnamRKSt9nothrow_t, NewNothrowFn, (size_t n, const void *t), (n, t))
FORWARD_NEW(_ZnwmSt11align_val_t, NewAlignedFn, (size_t n, size_t a), (n, a))
FORWARD_NEW(_ZnamSt11align_val_t, NewAlignedFn, (size_t n, size_t a), (n, a))

void *malloc(size_t n) {
    countAllocation();
    return __libc_malloc(n);
}

void *calloc(size_t n, size_t size) {
    countAllocation();
    return __libc_calloc(n, size);
}

void *realloc(void *p, size_t n) {
    countAllocation();
    return __libc_realloc(p, n);
}

void *memalign(size_t align, size_t n) {
    countAllocation();
    return __libc_memalign(align, n);
}

void *aligned_alloc(size_t align, size_t n) {
    countAllocation();
    return __libc_memalign(align, n);
}

int posix_memalign(void **out, size_t align, size_t n) {
    if (align < sizeof(void *) || (align & (align - 1))) return 22; /* EINVAL */
    countAllocation();
    void *p = __libc_memalign(align, n);
    if (!p) return 12; /* ENOMEM */
    *out = p;
    return 0;
}

static unsigned long long nowNs(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (unsigned long long)ts.tv_sec * 1000000000ull + (unsigned long long)ts.tv_nsec;
}

static void countSwap(void) {
    unsigned long long t = nowNs();
    onSwapThread = 1;
    pthread_mutex_lock(&lock);
    if (counterFd == -2) {
        const char *path = getenv("SWAP_COUNTER_FILE");
        counterFd = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    }
    if (!swaps) firstNs = t;
    else if (t - lastNs > longestNs) longestNs = t - lastNs;
    ++swaps;
    lastNs = t;
    if (counterFd >= 0) {
        char line[160];
        int n = snprintf(line, sizeof line, "%20llu %20llu %20llu %20llu %20llu %20llu %20llu\n", swaps, firstNs, lastNs,
                         __atomic_load_n(&allocations, __ATOMIC_RELAXED),
                         __atomic_load_n(&swapThreadAllocations, __ATOMIC_RELAXED),
                         __atomic_load_n(&swapThreadCxxAllocations, __ATOMIC_RELAXED), longestNs);
        if (n > 0 && pwrite(counterFd, line, (size_t)n, 0) != n) {
            /* A full disk only loses the count; the program keeps drawing. */
        }
    }
    pthread_mutex_unlock(&lock);
}

static void *nextSymbol(const char *name) {
    void *p = dlsym(RTLD_NEXT, name);
    if (!p) {
        /* The program may link libGL/libEGL lazily; look in them directly. */
        const char *libs[] = {"libGL.so.1", "libGLX.so.0", "libEGL.so.1"};
        for (size_t i = 0; !p && i < sizeof libs / sizeof libs[0]; ++i) {
            void *h = dlopen(libs[i], RTLD_LAZY | RTLD_NOLOAD);
            if (h) p = dlsym(h, name);
        }
    }
    return p;
}

void glXSwapBuffers(void *dpy, unsigned long drawable) {
    static GlxSwapFn real;
    if (!real) real = (GlxSwapFn)nextSymbol("glXSwapBuffers");
    if (real) real(dpy, drawable);
    countSwap();
}

unsigned eglSwapBuffers(void *dpy, void *surface) {
    static EglSwapFn real;
    if (!real) real = (EglSwapFn)nextSymbol("eglSwapBuffers");
    unsigned ok = real ? real(dpy, surface) : 0;
    countSwap();
    return ok;
}

/* Programs that fetch the swap call by name get ours too. */
static void *interpose(const char *name, void *found) {
    if (name && strcmp(name, "glXSwapBuffers") == 0) return (void *)glXSwapBuffers;
    if (name && strcmp(name, "eglSwapBuffers") == 0) return (void *)eglSwapBuffers;
    return found;
}

void *glXGetProcAddressARB(const unsigned char *name) {
    static GetProcFn real;
    if (!real) real = (GetProcFn)nextSymbol("glXGetProcAddressARB");
    return interpose((const char *)name, real ? real((const char *)name) : NULL);
}

void *glXGetProcAddress(const unsigned char *name) {
    static GetProcFn real;
    if (!real) real = (GetProcFn)nextSymbol("glXGetProcAddress");
    return interpose((const char *)name, real ? real((const char *)name) : NULL);
}

void *eglGetProcAddress(const char *name) {
    static GetProcFn real;
    if (!real) real = (GetProcFn)nextSymbol("eglGetProcAddress");
    return interpose(name, real ? real(name) : NULL);
}
