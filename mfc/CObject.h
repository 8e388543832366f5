// The root of the class library's objects and the run-time class records that let a splitter or
// a frame make a view of a class it is only given by name (RUNTIME_CLASS).
#pragma once
#include <win32/windows.h>

class CObject;

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    CObject* (*m_pfnCreateObject)(); // NULL: the class cannot be made dynamically
    const CRuntimeClass* m_pBaseClass;

    // A new object of the class, or NULL when the class has no dynamic creation.
    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    BOOL IsDerivedFrom(const CRuntimeClass* base) const
    {
        for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
            if (c == base)
                return TRUE;
        return FALSE;
    }
};

#define RUNTIME_CLASS(name) (const_cast<CRuntimeClass*>(&name::class##name))

#define DECLARE_DYNAMIC(name)                                                                      \
public:                                                                                            \
    static const CRuntimeClass class##name;                                                        \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(name)                                                                    \
    DECLARE_DYNAMIC(name)                                                                          \
    static CObject* CreateObject();

#define AFX_IMPLEMENT_RUNTIME(name, base, create)                                                  \
    const CRuntimeClass name::class##name                                                          \
        = {#name, (int)sizeof(name), create, RUNTIME_CLASS(base)};                                 \
    CRuntimeClass* name::GetRuntimeClass() const { return RUNTIME_CLASS(name); }

#define IMPLEMENT_DYNAMIC(name, base) AFX_IMPLEMENT_RUNTIME(name, base, nullptr)
#define IMPLEMENT_DYNCREATE(name, base)                                                            \
    CObject* name::CreateObject() { return new name; }                                             \
    AFX_IMPLEMENT_RUNTIME(name, base, &name::CreateObject)

class CObject {
public:
    CObject() = default;
    virtual ~CObject() = default;
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    static const CRuntimeClass classCObject;
    virtual CRuntimeClass* GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }
    BOOL IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }
};

#define DYNAMIC_DOWNCAST(name, object)                                                             \
    ((object) && (object)->IsKindOf(RUNTIME_CLASS(name)) ? static_cast<name*>(object) : nullptr)
