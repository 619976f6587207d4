import { useEffect, useId, useLayoutEffect, useRef, useState, type ReactNode, type MouseEvent } from "react";
import { createPortal } from "react-dom";
import { useLingui } from "@lingui/react/macro";
import { isDragRegion, startWindowDrag, windowDragAvailable } from "../../core/windowDrag";
import { isTopModal, pushModal, removeModal } from "./modalStack";
import { CloseIcon } from "../icons";
import "./modal.css";

export type ModalProps = {
  isOpen: boolean;
  onClose: () => void;
  title?: ReactNode;
  subtitle?: ReactNode;
  children?: ReactNode;
  footer?: ReactNode;
  headerActions?: ReactNode;
  size?: "sm" | "md" | "lg" | "xl" | "full";
  dismissable?: boolean;
  bare?: boolean;
  fullScreenOnMobile?: boolean;
  className?: string;
  bodyClassName?: string;
  "aria-label"?: string;
};

const FOCUSABLE =
  'a[href], button:not([disabled]), textarea:not([disabled]), input:not([disabled]), select:not([disabled]), [tabindex]:not([tabindex="-1"])';

function focusables(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (el) => el.getClientRects().length > 0 || el === document.activeElement,
  );
}

/** Whether the pointer is over a window drag region below the modal's own layer. */
function overDragRegion(backdrop: HTMLElement, x: number, y: number): boolean {
  return isDragRegion(document.elementsFromPoint(x, y).find((el) => !backdrop.contains(el)));
}

export function Modal(props: ModalProps) {
  return props.isOpen ? createPortal(<ModalFrame {...props} />, document.body) : null;
}

function ModalFrame({
  onClose,
  title,
  subtitle,
  children,
  footer,
  headerActions,
  size = "md",
  dismissable = true,
  bare = false,
  fullScreenOnMobile = false,
  className,
  bodyClassName,
  "aria-label": ariaLabel,
}: ModalProps) {
  const { t } = useLingui();
  const titleId = useId();
  const backdropRef = useRef<HTMLDivElement>(null);
  const dialogRef = useRef<HTMLDivElement>(null);
  const bodyRef = useRef<HTMLDivElement>(null);
  const latest = useRef({ onClose, dismissable });
  latest.current = { onClose, dismissable };
  const [scrolled, setScrolled] = useState(false);

  useLayoutEffect(() => {
    const entry = pushModal();
    const previous = document.activeElement as HTMLElement | null;
    const onKey = (e: KeyboardEvent) => {
      if (!isTopModal(entry)) return;
      if (e.key === "Escape") {
        e.preventDefault();
        e.stopPropagation();
        if (latest.current.dismissable) latest.current.onClose();
        return;
      }
      const dialog = dialogRef.current;
      if (e.key !== "Tab" || !dialog) return;
      const items = focusables(dialog);
      if (items.length === 0) {
        e.preventDefault();
        return;
      }
      const i = items.indexOf(document.activeElement as HTMLElement);
      if (!e.shiftKey && (i === -1 || i === items.length - 1)) {
        e.preventDefault();
        items[0].focus();
      } else if (e.shiftKey && i <= 0) {
        e.preventDefault();
        items[items.length - 1].focus();
      }
    };
    document.addEventListener("keydown", onKey);
    const frame = requestAnimationFrame(() => {
      const dialog = dialogRef.current;
      const target = dialog?.querySelector<HTMLElement>("[data-autofocus]") ?? dialog;
      target?.focus({ preventScroll: true });
    });
    return () => {
      cancelAnimationFrame(frame);
      document.removeEventListener("keydown", onKey);
      removeModal(entry);
      previous?.focus?.({ preventScroll: true });
    };
  }, []);

  useEffect(() => {
    const body = bodyRef.current;
    if (!body || typeof ResizeObserver === "undefined") return;
    const measure = () => setScrolled(body.scrollTop > 0);
    const ro = new ResizeObserver(measure);
    ro.observe(body);
    if (body.firstElementChild) ro.observe(body.firstElementChild);
    return () => ro.disconnect();
  }, []);

  const onBackdropDown = (e: MouseEvent<HTMLDivElement>) => {
    if (e.target !== e.currentTarget) return;
    if (windowDragAvailable(e.button) && overDragRegion(e.currentTarget, e.clientX, e.clientY)) {
      e.preventDefault();
      startWindowDrag();
      return;
    }
    if (dismissable) onClose();
  };

  const classes = ["modal", `modal-${size}`, className].filter(Boolean).join(" ");
  return (
    <div
      ref={backdropRef}
      className={`modal-backdrop${fullScreenOnMobile ? " modal-fullscreen-mobile" : ""}`}
      onMouseDown={onBackdropDown}
    >
      <div
        ref={dialogRef}
        className={classes}
        role="dialog"
        aria-modal="true"
        aria-label={title ? undefined : ariaLabel}
        aria-labelledby={title ? titleId : undefined}
        tabIndex={-1}
      >
        {title && (
          <div className={`modal-header${subtitle ? " modal-header-sub" : ""}${scrolled ? " modal-header-shadow" : ""}`}>
            <div className="modal-titles">
              <h2 className="modal-title" id={titleId}>
                {title}
              </h2>
              {subtitle && <div className="modal-subtitle">{subtitle}</div>}
            </div>
            {headerActions}
            <button
              type="button"
              className="modal-close"
              aria-label={t`Close`}
              disabled={!dismissable}
              onClick={onClose}
            >
              <CloseIcon />
            </button>
          </div>
        )}
        <div
          ref={bodyRef}
          className={`modal-body${bare ? " modal-body-bare" : ""}${bodyClassName ? ` ${bodyClassName}` : ""}`}
          onScroll={(e) => setScrolled(e.currentTarget.scrollTop > 0)}
        >
          {children}
        </div>
        {footer && <div className="modal-footer">{footer}</div>}
      </div>
    </div>
  );
}
