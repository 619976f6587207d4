// Voice overlay page; its views arrive with the overlay feature.
document.documentElement.dataset.page = "overlay";
