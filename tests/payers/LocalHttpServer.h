#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

// A small HTTP/1.0 server on 127.0.0.1 for the postal-code services: each
// path gets a canned answer; a path marked as stalled is never answered.
// Runs on the test's own thread: the lookup's local event loop serves it.
class LocalHttpServer : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray contentType = "text/xml";
        QByteArray body;
        bool stall = false;
    };

    LocalHttpServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, &LocalHttpServer::accept);
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    bool listening() const { return m_server.isListening(); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    void setAnswer(const QByteArray& path, const Answer& answer) { m_answers.insert(path, answer); }
    // The request paths received, in order.
    QList<QByteArray> requests;
    // Called as each request arrives (the client is still waiting then).
    std::function<void()> onRequest;

private:
    void accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        }
    }

    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> first = buffer.left(buffer.indexOf("\r\n")).split(' ');
        const QByteArray path = first.value(1);
        requests << path;
        if (onRequest)
            onRequest();
        const auto it = m_answers.constFind(path);
        Answer answer = it == m_answers.cend() ? Answer { 404, "text/plain", "not found", false } : *it;
        if (answer.stall)
            return;
        QByteArray reply = "HTTP/1.0 " + QByteArray::number(answer.status) + " X\r\nContent-Type: " + answer.contentType
            + "\r\nContent-Length: " + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n"
            + answer.body;
        socket->write(reply);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QByteArray, Answer> m_answers;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
