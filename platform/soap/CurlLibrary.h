#pragma once
// libcurl, loaded the first time a web service is asked (dlopen): a process that never probes a
// terminal does not load it nor the libraries it depends on.
#include <curl/curl.h>

namespace orvex::soap {

struct CurlLibrary {
    CURLcode (*global_init)(long);
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    void (*easy_cleanup)(CURL*);
    const char* (*easy_strerror)(CURLcode);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
    CURLM* (*multi_init)();
    CURLMcode (*multi_add_handle)(CURLM*, CURL*);
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
    CURLMcode (*multi_perform)(CURLM*, int*);
    CURLMsg* (*multi_info_read)(CURLM*, int*);
    CURLMcode (*multi_poll)(CURLM*, curl_waitfd*, unsigned, int, int*);
    CURLMcode (*multi_cleanup)(CURLM*);
};

// The library, loaded and initialised once; throws orvex::Error when it cannot be.
const CurlLibrary& curlLibrary();

}  // namespace orvex::soap
