#pragma once

#include <QtGlobal>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

// Caps this process's address space at what it maps now plus a budget, for as long as the object lives, so
// that an allocation past the budget fails as it would on a machine without the memory. AddressSanitizer
// reserves terabytes of address space for itself, so under it no cap is set.
class AddressSpaceLimit
{
public:
    explicit AddressSpaceLimit(qint64 budgetBytes)
    {
        if (!isAvailable() || getrlimit(RLIMIT_AS, &m_old) != 0)
            return;
        const qint64 mapped = mappedBytes();
        if (mapped <= 0)
            return;
        rlimit capped = m_old;
        capped.rlim_cur = rlim_t(mapped + budgetBytes);
        if (m_old.rlim_max != RLIM_INFINITY && capped.rlim_cur > m_old.rlim_max)
            return;
        m_set = setrlimit(RLIMIT_AS, &capped) == 0;
    }

    ~AddressSpaceLimit()
    {
        if (m_set)
            setrlimit(RLIMIT_AS, &m_old);
    }

    AddressSpaceLimit(const AddressSpaceLimit &) = delete;
    AddressSpaceLimit &operator=(const AddressSpaceLimit &) = delete;

    bool isSet() const { return m_set; }

    static bool isAvailable()
    {
#if defined(__SANITIZE_ADDRESS__)
        return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        return false;
#else
        return true;
#endif
#else
        return true;
#endif
    }

    // what the process maps now, in bytes
    static qint64 mappedBytes()
    {
        long pages = 0;
        FILE *statm = std::fopen("/proc/self/statm", "r");
        if (!statm)
            return -1;
        const bool read = std::fscanf(statm, "%ld", &pages) == 1;
        std::fclose(statm);
        return read ? qint64(pages) * sysconf(_SC_PAGESIZE) : -1;
    }

private:
    rlimit m_old{};
    bool m_set = false;
};
