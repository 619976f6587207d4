# Build-time settings baked into the program (never read at run time).
# Release values are the defaults; test builds pass the test platform's values.
set(CORVEL_API_URL "https://api.corvel.app" CACHE STRING "primary REST API backend")
set(CORVEL_ALTERNATE_API_URLS "" CACHE STRING "alternate REST backends, comma-separated")
set(CORVEL_GATEWAY_URL "https://gateway.corvel.app" CACHE STRING "realtime gateway")
set(CORVEL_APP_URL "https://corvel.app" CACHE STRING "public web address of the client")
set(CORVEL_PREVIEW_URL "https://preview.corvel.app" CACHE STRING "server preview site for signed-out visitors")
set(CORVEL_TERMS_URL "https://corvel.app/terms" CACHE STRING "terms of service page")
set(CORVEL_CAPTCHA_SCRIPT_URL "https://challenges.cloudflare.com/turnstile/v0/api.js?render=explicit" CACHE STRING
    "hosted captcha widget script (https)")
# Host patterns, comma-separated ("*." takes the domain and its subdomains).
set(CORVEL_GIF_MEDIA_HOSTS "media.tenor.com,*.media.tenor.com,c.tenor.com,media.giphy.com,*.media.giphy.com,i.giphy.com,i.imgur.com" CACHE STRING
    "media hosts of the GIF services and the image host: a lone link there shows only its preview")
set(CORVEL_YOUTUBE_HOSTS "youtube.com,*.youtube.com,youtu.be,youtube-nocookie.com,*.youtube-nocookie.com" CACHE STRING "hosts of links that play in the YouTube player")
set(CORVEL_VIMEO_HOSTS "vimeo.com,*.vimeo.com" CACHE STRING "hosts of links that play in the Vimeo player")
set(CORVEL_TWITCH_CLIP_HOSTS "clips.twitch.tv,twitch.tv,www.twitch.tv,m.twitch.tv" CACHE STRING "hosts of clip links that play in the Twitch player")
set(CORVEL_UPDATE_URL "https://updates.corvel.app" CACHE STRING "update server base address")
set(CORVEL_DOWNLOADS_URL "https://corvel.app/download" CACHE STRING "download page for copies that cannot update themselves")
set(CORVEL_UPDATE_PUBKEY "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMjFCMjBCRTQzN0EyREYzRApSV1E5MzZJMzVBdXlJVTJWaEdkeWdmampYUnRJQS9FYmVjQmFWaXkzZUJhOXlrV2VKNlgzMWYvawo=" CACHE STRING
    "update public key: base64 of a minisign public-key file")
set(CORVEL_INTEGRATION_KEY "RWSgsijMtCeiEyhsLnGfpps+XaeA3+lJ5rtb8ti9FIoCwO7+RxO1ELsC" CACHE STRING
    "integration signing key: base64 of the raw minisign key")
set(CORVEL_MAKER "Corvel Team" CACHE STRING "maker's name in the package information")
set(CORVEL_GAMES_DATA "${CMAKE_SOURCE_DIR}/data/detectable_games.json" CACHE FILEPATH
    "detectable-games database compiled into the program")
# The version the program reports. A test build also links a second program from the same
# objects that reports the next version (the patch number plus one): the update the test
# update server offers.
set(CORVEL_VERSION "${PROJECT_VERSION}" CACHE INTERNAL "")
if(CORVEL_TEST_HOOKS)
  math(EXPR next_patch "${PROJECT_VERSION_PATCH} + 1")
  set(CORVEL_NEXT_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${next_patch}" CACHE INTERNAL "")
endif()
