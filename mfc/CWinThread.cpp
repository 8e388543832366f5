/*
 * Runs a plain function on a thread of its own, wrapped in an object that owns the thread handle.
 * AfxBeginThread creates the thread suspended, sets its priority and then lets it run; Start calls
 * the function and finally Delete, which by default frees the object.
 */
#include "mfc/CWinThread.h"

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID param)
    : m_pfnThreadProc(proc), m_pThreadParams(param)
{}

CWinThread::~CWinThread()
{
    // Closing the handle does not stop a running thread.
    if (m_hThread)
        ::CloseHandle(m_hThread);
}

DWORD WINAPI CWinThread::Start(LPVOID self)
{
    CWinThread* thread = (CWinThread*)self;
    UINT code = thread->m_pfnThreadProc ? thread->m_pfnThreadProc(thread->m_pThreadParams) : 0;
    // The object may be gone after this, so the exit code is already in a local.
    thread->Delete();
    return code;
}

BOOL CWinThread::CreateThread(DWORD flags, UINT stackSize, LPSECURITY_ATTRIBUTES security)
{
    if (m_hThread || !m_pfnThreadProc)
        return FALSE;
    // Started suspended so the handle is ours before the function can run (and end).
    m_hThread = ::CreateThread(
        security, stackSize, &CWinThread::Start, this, flags | CREATE_SUSPENDED, &m_nThreadID);
    if (!m_hThread)
        return FALSE;
    // Once resumed, the thread may finish and delete this object, so no member is used afterwards.
    if (!(flags & CREATE_SUSPENDED))
        ::ResumeThread(m_hThread);
    return TRUE;
}

void CWinThread::Delete()
{
    if (m_bAutoDelete)
        delete this;
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority, UINT stackSize,
    DWORD flags, LPSECURITY_ATTRIBUTES security)
{
    if (!proc)
        return nullptr;
    CWinThread* thread = new CWinThread(proc, param);
    if (!thread->CreateThread(flags | CREATE_SUSPENDED, stackSize, security)) {
        delete thread;
        return nullptr;
    }
    thread->SetThreadPriority(priority);
    // To keep using the returned pointer, pass CREATE_SUSPENDED and clear m_bAutoDelete before
    // resuming.
    if (!(flags & CREATE_SUSPENDED))
        thread->ResumeThread();
    return thread;
}
