#pragma once
// An Ed25519 key pair made for one test, which signs packages as the maker signs them: the
// signature of the whole file in "<file>.sig". Link OpenSSL::Crypto.

#include <openssl/evp.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>

namespace testsupport {

class PackageSigner {
public:
    PackageSigner() {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_keygen(context, &mKey);
        EVP_PKEY_CTX_free(context);
        size_t size = mPublic.size();
        EVP_PKEY_get_raw_public_key(mKey, mPublic.data(), &size);
    }
    ~PackageSigner() { EVP_PKEY_free(mKey); }
    PackageSigner(const PackageSigner&) = delete;
    PackageSigner& operator=(const PackageSigner&) = delete;

    const std::array<unsigned char, 32>& PublicKey() const { return mPublic; }

    // Writes "<path>.sig" for the file as it is now.
    void Sign(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        const std::string message((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
        unsigned char signature[64];
        size_t size = sizeof signature;
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, mKey);
        EVP_DigestSign(context, signature, &size,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size());
        EVP_MD_CTX_free(context);
        std::ofstream(path + ".sig", std::ios::binary)
            .write(reinterpret_cast<const char*>(signature), static_cast<std::streamsize>(size));
    }

private:
    EVP_PKEY* mKey = nullptr;
    std::array<unsigned char, 32> mPublic{};
};

}  // namespace testsupport
