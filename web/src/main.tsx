document.documentElement.dataset.page = "main";
