// Sign-in page for the website; its screens arrive with the sign-in feature.
document.documentElement.dataset.page = "auth";
