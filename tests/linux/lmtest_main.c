// SPDX-License-Identifier: BSD-2-Clause OR GPL-2.0-only
/*
 * The boot test's module: at load it runs the routine against the project's
 * reference model on the loading thread (the cases table, every byte value,
 * random calls), then the random calls again from a kthread bound to each
 * CPU at once, while an hrtimer on each CPU makes calls from hardirq
 * context and schedules a tasklet that makes calls from softirq context;
 * both interrupt the kthreads, often in the middle of a call.  It prints one
 * closing line:
 *   linux: N passed, F failed, on C cpus, S softirq calls, H hardirq calls
 * The checks themselves are checks.cpp's; this side is the kernel's part.
 */
#define pr_fmt(fmt) "lmtest: " fmt

#include <linux/atomic.h>
#include <linux/completion.h>
#include <linux/cpumask.h>
#include <linux/hrtimer.h>
#include <linux/interrupt.h>
#include <linux/kthread.h>
#include <linux/module.h>
#include <linux/sched.h>
#include <linux/slab.h>
#include <linux/vmalloc.h>

#include "checks.h"

static unsigned long calls = 1000000;
module_param(calls, ulong, 0444);
MODULE_PARM_DESC(calls, "random calls on the loading thread");
static unsigned long thread_calls = 1000000;
module_param(thread_calls, ulong, 0444);
MODULE_PARM_DESC(thread_calls, "random calls on each CPU's kthread");
static unsigned int timer_us = 200;
module_param(timer_us, uint, 0444);
MODULE_PARM_DESC(timer_us, "period of each CPU's hrtimer, in microseconds");

/* Failures printed in full; the rest are only counted. */
#define REPORTS 16
static atomic_t reports = ATOMIC_INIT(0);

/* Random calls are made in runs of this many, with a chance to reschedule
 * between runs, so that the test holds no CPU for long whatever the
 * preemption model. */
#define RUN 4096

struct lmtest_cpu {
	struct lmtest_context thread, softirq, hardirq;
	struct hrtimer timer;
	struct tasklet_struct tasklet;
	struct completion done;
	int cpu;
	bool wrong_context;
	unsigned long interrupted;	/* hardirq calls made inside the thread's */
};

/* What the closing line says. */
struct totals {
	unsigned long passed, failed, soft, hard, interrupted;
	int cpus;
};

void lmtest_report(const struct lmtest_context *c, const struct lmtest_failure *f)
{
	if (atomic_inc_return(&reports) > REPORTS)
		return;
	pr_err("FAILED on cpu %d (%s), %s call %lu: %s, at dst[%ld]: 0x%02x, want 0x%02x\n",
	       raw_smp_processor_id(), c->name, f->phase, f->index, f->what, f->at, f->got,
	       f->want);
	pr_err("  flags 0x%x, slen %zu, dlen %zu, src [%*ph%s]\n", f->flags, f->slen, f->dlen,
	       (int)min_t(size_t, f->slen, 32), f->src, f->slen > 32 ? " ..." : "");
}

static void free_context(struct lmtest_context *c)
{
	vfree(c->source);
	vfree(c->dest);
	kfree(c->want);
	c->source = c->dest = c->want = NULL;
}

/* Each area of its own, so that a guard page follows it. */
static int init_context(struct lmtest_context *c, const char *name, unsigned long long seed)
{
	c->name = name;
	c->random_state = seed;
	c->passed = c->failed = 0;
	c->source = vmalloc(LMTEST_SOURCE_AREA);
	c->dest = vmalloc(LMTEST_DEST_AREA);
	c->want = kmalloc(LMTEST_LONGEST_TEXT + 1, GFP_KERNEL);
	if (c->source && c->dest && c->want)
		return 0;
	free_context(c);
	return -ENOMEM;
}

static unsigned long made(const struct lmtest_context *c)
{
	return c->passed + c->failed;
}

static void run_random(struct lmtest_context *c, const char *phase, unsigned long n)
{
	while (n > 0) {
		unsigned long run = min_t(unsigned long, n, RUN);

		lmtest_run_random(c, phase, run);
		n -= run;
		cond_resched();
	}
}

static void phase_line(const char *phase, unsigned long calls_made, unsigned long failed)
{
	pr_info("%s: %lu calls, %lu failed\n", phase, calls_made, failed);
}

static void single_phase(struct lmtest_context *c, const char *phase,
			 void (*run)(struct lmtest_context *))
{
	unsigned long before = made(c), failed = c->failed;

	run(c);
	phase_line(phase, made(c) - before, c->failed - failed);
}

static enum hrtimer_restart hardirq_calls(struct hrtimer *t)
{
	struct lmtest_cpu *p = container_of(t, struct lmtest_cpu, timer);

	/* Else the count below would claim calls the handler never made there. */
	if (!in_hardirq())
		p->wrong_context = true;
	if (p->thread.in_call)
		p->interrupted++;
	lmtest_run_random(&p->hardirq, "hardirq", 1);
	tasklet_schedule(&p->tasklet);
	hrtimer_forward_now(t, ns_to_ktime(timer_us * NSEC_PER_USEC));
	return HRTIMER_RESTART;
}

static void softirq_calls(struct tasklet_struct *t)
{
	struct lmtest_cpu *p = from_tasklet(p, t, tasklet);

	if (!in_serving_softirq())
		p->wrong_context = true;
	lmtest_run_random(&p->softirq, "softirq", 2);
}

static int thread_calls_on_cpu(void *data)
{
	struct lmtest_cpu *p = data;

	/* Pinned: the timer interrupts this CPU, and so this thread's calls. */
	hrtimer_start(&p->timer, ns_to_ktime(timer_us * NSEC_PER_USEC),
		      HRTIMER_MODE_REL_PINNED_HARD);
	run_random(&p->thread, "kthread", thread_calls);
	hrtimer_cancel(&p->timer);
	tasklet_kill(&p->tasklet);
	kthread_complete_and_exit(&p->done, 0);
}

static void free_cpus(struct lmtest_cpu *cpus, int n)
{
	int i;

	for (i = 0; i < n; i++) {
		free_context(&cpus[i].thread);
		free_context(&cpus[i].softirq);
		free_context(&cpus[i].hardirq);
	}
	kfree(cpus);
}

/* A kthread on each online CPU, all started before any is waited for. */
static int concurrent_phase(struct totals *t)
{
	struct lmtest_cpu *cpus;
	int n = 0, started, i, cpu, err = 0;

	cpus = kcalloc(num_online_cpus(), sizeof(*cpus), GFP_KERNEL);
	if (!cpus)
		return -ENOMEM;
	for_each_online_cpu(cpu) {
		struct lmtest_cpu *p = &cpus[n];
		unsigned long long seed = 0x6c696e75782d3031ULL + 3 * (unsigned long long)cpu;

		err = init_context(&p->thread, "kthread", seed);
		if (!err)
			err = init_context(&p->softirq, "softirq", seed + 1);
		if (!err)
			err = init_context(&p->hardirq, "hardirq", seed + 2);
		if (err)
			break;
		n++;
		p->cpu = cpu;
		init_completion(&p->done);
		hrtimer_init(&p->timer, CLOCK_MONOTONIC, HRTIMER_MODE_REL_PINNED_HARD);
		p->timer.function = hardirq_calls;
		tasklet_setup(&p->tasklet, softirq_calls);
	}
	if (err) {
		free_cpus(cpus, n + 1);
		return err;
	}
	for (started = 0; started < n; started++) {
		struct task_struct *t = kthread_create_on_cpu(thread_calls_on_cpu, &cpus[started],
							      cpus[started].cpu, "lmtest/%u");
		if (IS_ERR(t)) {
			/* The threads already started still signal their end. */
			err = PTR_ERR(t);
			break;
		}
		wake_up_process(t);
	}
	for (i = 0; i < started; i++)
		wait_for_completion(&cpus[i].done);

	for (i = 0; i < started; i++) {
		struct lmtest_cpu *p = &cpus[i];

		if (p->wrong_context) {
			pr_err("FAILED on cpu %d: a handler ran outside the context it tests\n",
			       p->cpu);
			p->thread.failed++;
		}
		t->passed += p->thread.passed + p->softirq.passed + p->hardirq.passed;
		t->failed += p->thread.failed + p->softirq.failed + p->hardirq.failed;
		t->soft += made(&p->softirq);
		t->hard += made(&p->hardirq);
		t->interrupted += p->interrupted;
	}
	t->cpus = started;
	phase_line("kthreads, softirqs and hardirqs", t->passed + t->failed, t->failed);
	pr_info("%lu of the hardirq calls interrupted a call on their CPU's kthread\n",
		t->interrupted);
	free_cpus(cpus, n);
	return err;
}

static int __init lmtest_init(void)
{
	struct lmtest_context c;
	struct totals t = {};
	unsigned long before;
	int err;

	err = init_context(&c, "loading thread", 0x6c696e75782d3030ULL);
	if (err)
		return err;
	single_phase(&c, "cases table", lmtest_run_cases);
	single_phase(&c, "single bytes", lmtest_run_single_bytes);
	before = c.failed;
	run_random(&c, "random", calls);
	phase_line("random calls", calls, c.failed - before);
	free_context(&c);

	err = concurrent_phase(&t);
	t.passed += c.passed;
	t.failed += c.failed;
	if (t.soft == 0 || t.hard == 0) {
		pr_err("FAILED: no call from %s context\n", t.soft == 0 ? "softirq" : "hardirq");
		t.failed++;
	}
	if (t.interrupted == 0) {
		/* Then nothing showed that the routine survives being interrupted. */
		pr_err("FAILED: no hardirq call interrupted a call of the routine\n");
		t.failed++;
	}
	if (err) {
		pr_err("FAILED: the concurrent calls could not start (%d)\n", err);
		t.failed++;
	}
	printk(KERN_NOTICE "linux: %lu passed, %lu failed, on %d cpus, %lu softirq calls, %lu hardirq calls\n",
	       t.passed, t.failed, t.cpus, t.soft, t.hard);
	return 0;
}

static void __exit lmtest_exit(void)
{
}

module_init(lmtest_init);
module_exit(lmtest_exit);
/* hrtimers and bound kthreads are the kernel's GPL-only interfaces, which a
 * dual-licensed module may use. */
MODULE_LICENSE("Dual BSD/GPL");
MODULE_DESCRIPTION("strnvisx against its reference model, in every context");
