#pragma once
// The metrics endpoint: a Winsock listener on its own thread that answers scrapes from the last
// published snapshot. Publishing only swaps a pointer, so the monitoring cycle never waits for a
// client; a slow or hostile client holds a connection slot only until its deadline or until a
// newer client needs the slot.
#include "metrics/MetricsPage.h"
#include "monitoring/MonitoringCycle.h"
#include "win/WinSocketHandle.h"

#include <winsock2.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

class CQuorvaneMetricsServer : public IQuorvaneMonitoringConsumer {
public:
    CQuorvaneMetricsServer() = default;
    ~CQuorvaneMetricsServer() { Stop(); }
    CQuorvaneMetricsServer(const CQuorvaneMetricsServer&) = delete;
    CQuorvaneMetricsServer& operator=(const CQuorvaneMetricsServer&) = delete;

    // Binds the numeric address ("localhost" is 127.0.0.1) and port and starts serving; on failure
    // nothing runs and the error says why. Port 0 takes any free port (GetPort tells which).
    BOOL Start(const char* lpAddress, int nPort, std::string& error);
    void Stop();
    // The address Start listens on for a settings value: empty is the loopback address, and so
    // is "localhost".
    static std::string ListenAddress(const char* lpAddress);
    BOOL IsRunning() const { return m_thread.joinable(); }
    const std::string& GetAddress() const { return m_address; }
    int GetPort() const { return m_nPort; }

    // Called on the cycle's thread at the end of each pass.
    void Publish(std::shared_ptr<const QV_METRICS_SNAPSHOT> snapshot);
    // What every snapshot repeats (version, GPUs); set before serving.
    void SetIdentity(const QV_METRICS_SNAPSHOT& identity) { m_identity = identity; }
    // The cycle's metrics step: while serving, the values of the pass that just ended.
    void OnPass(const CQuorvaneMonitoringPass& pass) override;

    // Limits: open connections (at the limit a newcomer sheds the connection idle for longest),
    // request head size (see MetricsHttp.h) and how long a connection may take to send its
    // request and to read the answer.
    static constexpr int kMaxConnections = 16;
    static constexpr DWORD kRequestTimeoutMs = 5000;
    static constexpr DWORD kResponseTimeoutMs = 10000;

private:
    void Run();

    CAutoSocket m_listener;
    std::string m_address;
    int m_nPort = 0;
    BOOL m_bWinsock = FALSE;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
    CQuorvaneMetricsExchange m_exchange;
    QV_METRICS_SNAPSHOT m_identity; // UI thread
};
