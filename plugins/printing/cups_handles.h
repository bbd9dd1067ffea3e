#pragma once

// Owning handles for the objects libcups hands out, so that every early exit frees them.

#include "cups_library.h"

#include <memory>

struct HttpCloser
{
    void operator()(http_t *http) const { cups().httpClose(http); }
};
using HttpConnection = std::unique_ptr<http_t, HttpCloser>;

struct IppDeleter
{
    void operator()(ipp_t *message) const { cups().ippDelete(message); }
};
using IppMessage = std::unique_ptr<ipp_t, IppDeleter>;

struct DestInfoDeleter
{
    void operator()(cups_dinfo_t *info) const { cups().cupsFreeDestInfo(info); }
};
using DestinationInfo = std::unique_ptr<cups_dinfo_t, DestInfoDeleter>;

// One destination copied out of a list (cupsCopyDest), freed on its own.
struct DestDeleter
{
    void operator()(cups_dest_t *dest) const { cups().cupsFreeDests(1, dest); }
};
using Destination = std::unique_ptr<cups_dest_t, DestDeleter>;

// The whole list that cupsGetDests2 returns.
class DestinationList final
{
public:
    DestinationList() = default;
    DestinationList(const DestinationList &) = delete;
    DestinationList &operator=(const DestinationList &) = delete;
    // Nothing to free when no list came, nor a library to ask (it may have failed to load).
    ~DestinationList()
    {
        if (m_dests)
            cups().cupsFreeDests(m_count, m_dests);
    }

    cups_dest_t **out() { return &m_dests; }
    void setCount(int count) { m_count = count; }
    cups_dest_t *begin() const { return m_dests; }
    cups_dest_t *end() const { return m_dests + m_count; }

private:
    cups_dest_t *m_dests = nullptr;
    int m_count = 0;
};

class OptionList final
{
public:
    OptionList() = default;
    OptionList(const OptionList &) = delete;
    OptionList &operator=(const OptionList &) = delete;
    ~OptionList()
    {
        if (m_options)
            cups().cupsFreeOptions(m_count, m_options);
    }

    void add(const char *name, const char *value)
    {
        m_count = cups().cupsAddOption(name, value, m_count, &m_options);
    }
    int count() const { return m_count; }
    cups_option_t *options() const { return m_options; }

private:
    cups_option_t *m_options = nullptr;
    int m_count = 0;
};
