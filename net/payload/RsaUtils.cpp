/*
 * Turns key text into OpenSSL key objects and uses them for encryption, decryption and key
 * generation, handing failures back as Result text. Public keys come in through AnyPublicKey,
 * which picks the XML or the Base64 reader; private keys come in through PrivateKey. Both
 * directions use PKCS#1 v1.5 padding, so Encrypt and Decrypt have to change together. The one
 * piece of shared state is the stored public key text, which is parsed anew at each use. OpenSSL
 * objects sit in owning pointers, so early returns free them.
 */
#include "net/payload/RsaUtils.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <atomic>
#include <cctype>
#include <optional>
#include <memory>
#include <vector>

#include "net/payload/Base64.h"

using engine::Result;

namespace {
// The deleters are empty types, so each owning pointer stays as small as a raw one and frees with
// the function OpenSSL pairs with that object.
struct PkeyDeleter {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct PkeyCtxDeleter {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct BnDeleter {
    void operator()(BIGNUM* b) const { BN_free(b); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter>;
using BnPtr = std::unique_ptr<BIGNUM, BnDeleter>;

// Null means no key is set. The string is const and replaced as a whole, so a thread that has
// loaded the pointer keeps its text alive while another thread stores a new one.
std::atomic<std::shared_ptr<const std::string>> sPublicKey;

// OpenSSL's own reason, without its queue lingering for the next caller.
std::string OpensslError(const std::string& what)
{
    // This takes the oldest entry of the calling thread's queue, usually the root cause, and the
    // clear below drops the entries that followed from it.
    unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return "RSA: " + what;
    char buf[256];
    // The _n form cuts the text to the buffer and ends it with a zero byte, so a long reason
    // cannot run past 256 bytes.
    ERR_error_string_n(code, buf, sizeof buf);
    return "RSA: " + what + " (" + buf + ")";
}

std::string_view Trim(std::string_view s)
{
    // The cast matters: isspace is undefined for negative values, which a plain char gives for
    // bytes from 0x80 up.
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// A plain text search for the first <name>…</name> pair, not an XML parser: a tag with attributes
// is not found. From "<Exponent> AQAB </Exponent>" it returns "AQAB". The result is a view into
// xml, so that text has to outlive it.
std::optional<std::string_view> XmlElement(std::string_view xml, std::string_view name)
{
    std::string open = "<" + std::string(name) + ">";
    std::string close = "</" + std::string(name) + ">";
    size_t a = xml.find(open);
    if (a == std::string_view::npos)
        return std::nullopt;
    a += open.size();
    // Searching from behind the opening tag keeps b at or above a, so the length b - a cannot wrap
    // around even if a stray closing tag stands earlier.
    size_t b = xml.find(close, a);
    if (b == std::string_view::npos)
        return std::nullopt;
    return Trim(xml.substr(a, b - a));
}

// Reads the decoded bytes as one unsigned big-endian number: "AQAB" decodes to 01 00 01, which is
// 65537.
Result<BnPtr> Base64ToBn(std::string_view text)
{
    auto bytes = Base64::Decode(text);
    if (!bytes)
        return Result<BnPtr>::Fail(bytes.Error());
    // Zero bytes would convert to the number 0 without any error, so an empty element is refused
    // here.
    if (bytes->empty())
        return Result<BnPtr>::Fail("RSA: empty key number");
    BIGNUM* bn = BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes->data()), static_cast<int>(bytes->size()), nullptr);
    if (!bn)
        return Result<BnPtr>::Fail(OpensslError("cannot read key number"));
    return BnPtr(bn);
}

// Builds the key from its two numbers in OpenSSL's parameter form: numbers into a builder, builder
// into a parameter array, array into a key.
Result<PkeyPtr> PublicKeyFromXml(std::string_view xml)
{
    auto modText = XmlElement(xml, "Modulus");
    auto expText = XmlElement(xml, "Exponent");
    if (!modText || !expText)
        return Result<PkeyPtr>::Fail("RSA: key text has no Modulus or Exponent");
    auto n = Base64ToBn(*modText);
    if (!n)
        return Result<PkeyPtr>::Fail(n.Error());
    auto e = Base64ToBn(*expText);
    if (!e)
        return Result<PkeyPtr>::Fail(e.Error());
    // The builder refers to the numbers until OSSL_PARAM_BLD_to_param has run, so n and e must
    // stay alive up to that call.
    std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> bld(OSSL_PARAM_BLD_new(), OSSL_PARAM_BLD_free);
    if (!bld || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, n->get())
        || !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, e->get()))
        return Result<PkeyPtr>::Fail(OpensslError("cannot build key"));
    std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(OSSL_PARAM_BLD_to_param(bld.get()), OSSL_PARAM_free);
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    // The null checks come first in the chain, so a failed allocation above ends in the same error
    // instead of reaching the init call.
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1
        || EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
        return Result<PkeyPtr>::Fail(OpensslError("cannot build key"));
    return PkeyPtr(key);
}

Result<PkeyPtr> PublicKeyFromSpki(std::string_view base64)
{
    auto der = Base64::Decode(base64);
    if (!der)
        return Result<PkeyPtr>::Fail("RSA public key: " + der.Error());
    // d2i_PUBKEY moves the pointer it is given forward past what it read, so it gets this local
    // one while der keeps owning the bytes.
    const auto* p = reinterpret_cast<const unsigned char*>(der->data());
    EVP_PKEY* key = d2i_PUBKEY(nullptr, &p, static_cast<long>(der->size()));
    if (!key)
        return Result<PkeyPtr>::Fail(OpensslError("not a SubjectPublicKeyInfo"));
    // Ownership is taken before the type check, so a key that is refused below is still freed.
    PkeyPtr owned(key);
    // A SubjectPublicKeyInfo can hold other kinds of key, such as an elliptic curve one, which
    // would parse without error.
    if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA)
        return Result<PkeyPtr>::Fail("RSA: the public key is not an RSA key");
    return owned;
}

Result<PkeyPtr> AnyPublicKey(std::string_view text)
{
    text = Trim(text);
    if (text.empty())
        return Result<PkeyPtr>::Fail("RSA: no public key is set");
    // '<' is not a Base64 character, so after trimming the first character alone tells the two
    // forms apart.
    if (text.front() == '<')
        return PublicKeyFromXml(text);
    return PublicKeyFromSpki(text);
}

// PEM text is recognised by its opening dashes; other text is taken as Base64 of DER. Both
// branches leave key null on failure and share the check at the end.
Result<PkeyPtr> PrivateKey(std::string_view text)
{
    text = Trim(text);
    EVP_PKEY* key = nullptr;
    if (text.starts_with("-----BEGIN")) {
        // The BIO reads straight from the caller's text without copying it, so it must not outlive
        // that text; here it ends with the branch.
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())), BIO_free);
        key = bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr;
    } else {
        auto der = Base64::Decode(text);
        if (!der)
            return Result<PkeyPtr>::Fail("RSA private key: " + der.Error());
        const auto* p = reinterpret_cast<const unsigned char*>(der->data());
        // This call works out by itself whether the DER is PKCS#8 or the traditional layout.
        key = d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der->size()));
    }
    if (!key)
        return Result<PkeyPtr>::Fail(OpensslError("cannot read the private key"));
    return PkeyPtr(key);
}

// Reads one number of the key, chosen by its OpenSSL parameter name, and encodes it for the XML
// form.
Result<std::string> BnToBase64(const EVP_PKEY* key, const char* name)
{
    // With a null pointer passed in, OpenSSL allocates the number and the caller owns it, hence
    // the wrapper right after the check.
    BIGNUM* raw = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &raw) != 1)
        return Result<std::string>::Fail(OpensslError("cannot read key number"));
    BnPtr bn(raw);
    // The size is the smallest whole number of bytes: 65537 needs 17 bits, so 3 bytes, which
    // encode to "AQAB".
    std::string bytes(static_cast<size_t>(BN_num_bytes(bn.get())), '\0');
    BN_bn2bin(bn.get(), reinterpret_cast<unsigned char*>(bytes.data())); // big-endian, no leading zeros
    return Base64::Encode(bytes);
}
}

Result<std::string> RsaUtils::Encrypt(std::string_view content, std::string_view publicKey)
{
    auto key = AnyPublicKey(publicKey);
    if (!key)
        return Result<std::string>::Fail(key.Error());
    // PKCS#1 v1.5 padding takes at least 11 bytes of the block. A 2048-bit key has 256-byte blocks
    // and so takes up to 245 bytes of content.
    size_t maxInput = static_cast<size_t>(EVP_PKEY_get_size(key->get())) - 11;
    if (content.size() > maxInput)
        return Result<std::string>::Fail("RSA: " + std::to_string(content.size()) + " bytes exceed the key's limit of " + std::to_string(maxInput));
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new(key->get(), nullptr));
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1)
        return Result<std::string>::Fail(OpensslError("cannot set up encryption"));
    size_t outLen = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(content.data());
    // Without an output buffer the call only reports how many bytes to reserve; the second call
    // does the encryption.
    if (EVP_PKEY_encrypt(ctx.get(), nullptr, &outLen, in, content.size()) != 1)
        return Result<std::string>::Fail(OpensslError("encryption failed"));
    std::string out(outLen, '\0');
    if (EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &outLen, in, content.size()) != 1)
        return Result<std::string>::Fail(OpensslError("encryption failed"));
    // The second call sets outLen to the length it really wrote, which may be less than was
    // reserved.
    out.resize(outLen);
    return Base64::Encode(out);
}

Result<std::string> RsaUtils::Encrypt(std::string_view content)
{
    // The loaded pointer is held until the function ends, so a SetPublicKey on another thread
    // cannot take the text away during the call.
    auto key = sPublicKey.load();
    if (!key)
        return Result<std::string>::Fail("RSA: no server public key is set");
    return Encrypt(content, *key);
}

// Stores the text unparsed, so a malformed key shows up only as a failure of the next Encrypt. An
// empty text removes the key.
void RsaUtils::SetPublicKey(std::string_view publicKey)
{
    if (publicKey.empty())
        sPublicKey.store(nullptr);
    else
        sPublicKey.store(std::make_shared<const std::string>(publicKey));
}

// Tells that a text has been stored, not that it can be parsed.
bool RsaUtils::HasPublicKey() { return sPublicKey.load() != nullptr; }

// Takes only the Base64 form, since it goes straight to PublicKeyFromSpki and not through
// AnyPublicKey.
Result<std::string> RsaUtils::PublicKeyToXml(std::string_view publicKey)
{
    auto key = PublicKeyFromSpki(Trim(publicKey));
    if (!key)
        return Result<std::string>::Fail(key.Error());
    auto n = BnToBase64(key->get(), OSSL_PKEY_PARAM_RSA_N);
    auto e = BnToBase64(key->get(), OSSL_PKEY_PARAM_RSA_E);
    // Both numbers are read before the test; if both failed, the modulus error is the one
    // reported.
    if (!n || !e)
        return Result<std::string>::Fail(n ? e.Error() : n.Error());
    return "<RSAKeyValue><Modulus>" + n.Value() + "</Modulus><Exponent>" + e.Value() + "</Exponent></RSAKeyValue>";
}

Result<std::string> RsaUtils::Decrypt(std::string_view base64Cipher, std::string_view privateKey)
{
    auto key = PrivateKey(privateKey);
    if (!key)
        return Result<std::string>::Fail(key.Error());
    auto cipher = Base64::Decode(base64Cipher);
    if (!cipher)
        return Result<std::string>::Fail("RSA: " + cipher.Error());
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new(key->get(), nullptr));
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1)
        return Result<std::string>::Fail(OpensslError("cannot set up decryption"));
    const auto* in = reinterpret_cast<const unsigned char*>(cipher->data());
    size_t outLen = 0;
    if (EVP_PKEY_decrypt(ctx.get(), nullptr, &outLen, in, cipher->size()) != 1)
        return Result<std::string>::Fail(OpensslError("decryption failed"));
    // The first call gives an upper bound, since the content's length is known only once the
    // padding is removed. With a 1024-bit key, 128 bytes may be reserved for 8 bytes of content;
    // the resize below cuts the rest.
    std::string out(outLen, '\0');
    if (EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &outLen, in, cipher->size()) != 1)
        return Result<std::string>::Fail(OpensslError("decryption failed"));
    out.resize(outLen);
    return out;
}

Result<RsaKeySet> RsaUtils::GenerateKeySet(int bits)
{
    EVP_PKEY* raw = EVP_RSA_gen(static_cast<unsigned int>(bits));
    if (!raw)
        return Result<RsaKeySet>::Fail(OpensslError("cannot generate a key"));
    PkeyPtr key(raw);
    RsaKeySet set;
    unsigned char* der = nullptr;
    // A null der makes OpenSSL allocate the buffer, which has to go back through OPENSSL_free once
    // it is encoded.
    int len = i2d_PUBKEY(key.get(), &der);
    if (len <= 0)
        return Result<RsaKeySet>::Fail(OpensslError("cannot write the public key"));
    set.publicKey = Base64::Encode(std::string_view(reinterpret_cast<char*>(der), static_cast<size_t>(len)));
    OPENSSL_free(der);

    // The key is first wrapped as PKCS#8, so the output is a PrivateKeyInfo and not the
    // traditional RSA layout.
    std::unique_ptr<PKCS8_PRIV_KEY_INFO, decltype(&PKCS8_PRIV_KEY_INFO_free)> p8(EVP_PKEY2PKCS8(key.get()), PKCS8_PRIV_KEY_INFO_free);
    // Must be null again: otherwise the next call would write into the buffer just freed.
    der = nullptr;
    len = p8 ? i2d_PKCS8_PRIV_KEY_INFO(p8.get(), &der) : -1;
    if (len <= 0)
        return Result<RsaKeySet>::Fail(OpensslError("cannot write the private key"));
    set.privateKey = Base64::Encode(std::string_view(reinterpret_cast<char*>(der), static_cast<size_t>(len)));
    // Wipes the raw private key before its memory is returned to the heap; a plain memset before a
    // free could be optimised away.
    OPENSSL_cleanse(der, static_cast<size_t>(len));
    OPENSSL_free(der);

    // The XML form is made from the Base64 text just written, so both public forms describe the
    // same key.
    auto xml = PublicKeyToXml(set.publicKey);
    if (!xml)
        return Result<RsaKeySet>::Fail(xml.Error());
    set.publicKeyXml = std::move(xml.Value());
    return set;
}
