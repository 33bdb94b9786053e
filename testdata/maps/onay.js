// Every form of the consent stand-in carries the address to go back to, as
// Google's does.
"use strict";
const geri = new URLSearchParams(location.search).get("continue") || "";
for (const alan of document.querySelectorAll('input[name="continue"]')) alan.value = geri;
