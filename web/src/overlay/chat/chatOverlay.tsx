// Chat overlay page; its views arrive with the chat overlay feature.
document.documentElement.dataset.page = "chat-overlay";
