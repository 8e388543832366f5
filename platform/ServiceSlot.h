// Where a lower layer keeps a service that a higher one provides: the program installs its
// implementation once at start-up; until then, and after it is taken back, callers get the
// service's own defaults. Tests put in a fake for a scope with `ScopedService`.
#pragma once

template <class Service>
class ServiceSlot {
public:
    Service& Get() { return current_ ? *current_ : defaults_; }
    // Null puts the defaults back; answers what was installed before (null for the defaults).
    Service* Install(Service* service)
    {
        Service* before = current_;
        current_ = service;
        return before;
    }

private:
    Service defaults_;
    Service* current_ = nullptr;
};

// The one slot of each kind of service in the program.
template <class Service>
ServiceSlot<Service>& SlotOf()
{
    static ServiceSlot<Service> slot;
    return slot;
}

// Installs a service for the life of the guard, then puts back the one it replaced.
template <class Service>
class ScopedService {
public:
    ScopedService(Service* (*install)(Service*), Service* service)
        : install_(install), before_(install(service))
    {}
    ~ScopedService() { install_(before_); }
    ScopedService(const ScopedService&) = delete;
    ScopedService& operator=(const ScopedService&) = delete;

private:
    Service* (*install_)(Service*);
    Service* before_;
};
