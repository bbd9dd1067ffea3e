#pragma once

#include "core/platform/cells/ref.h"

// Base of the services: keeps the handle of its own cell and reaches everything through it.
class Service
{
public:
    explicit Service(Ref ref) : m_ref(std::move(ref)) {}
    virtual ~Service() = default;

protected:
    Ref &ref() { return m_ref; }

private:
    Ref m_ref;
};
