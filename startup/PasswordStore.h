#pragma once

#include <QString>

#include <optional>

// The desktop's protected per-user store for the remembered HTTP password.
// Where none is available a password is simply not remembered.
class PasswordStore {
public:
    virtual ~PasswordStore() = default;

    // The password kept for an account; nullopt when none is kept or the store
    // cannot be reached.
    virtual std::optional<QString> Read(const QString& account) = 0;
    // False when the store cannot keep it.
    virtual bool Write(const QString& account, const QString& password) = 0;
    virtual void Remove(const QString& account) = 0;

    // The store in use: the desktop's, unless another is installed (tests).
    static PasswordStore& current();
    // Installs p (not owned); nullptr restores the desktop's.
    static void install(PasswordStore* p);
};

// The desktop's secret store (Secret Service, KWallet ...) through QtKeychain.
class KeychainPasswordStore : public PasswordStore {
public:
    std::optional<QString> Read(const QString& account) override;
    bool Write(const QString& account, const QString& password) override;
    void Remove(const QString& account) override;
};
