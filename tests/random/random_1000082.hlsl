cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
groupshared uint exchange[42];
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { uint t = a; a = c; c = t; }
  c = (-array[c & 3]);
  [branch] if ((uniforms[v & 3].w & 3) != ((u ^ u) & 3)) {
    [branch] if ((array[c & 3] & 3) != ((d / (1811129070u | 1)) & 3)) {
      { precise uint t = ((id >> (b & 31)) >> ((uniforms[0].z | b) & 31)); b = t; }
      a += array[c & 3];
      [branch] if (uint(max(int(d), int(7u))) < (reversebits(a))) {
        a = (firstbithigh(d));
        { precise uint t = ((c % (c | 2)) | 2563563242u); c = t; }
        d = max((id >> (id & 31)), 2708523190u);
      } else {
        d ^= (uniforms[id & 3].w * (b / (347860046u | 1)));
        c = uniforms[typed[b & 63] & 3].w;
        a ^= a;
        array[(d / (3442077108u | 1)) & 3] = uint(int((d | 725791533u)) >> ((a << (3314616381u & 31)) & 31));
      }
      [branch] if ((d >> (b & 31)) < array[b & 3]) {
        d ^= (array[b & 3] << (4294967280u & 31));
      } else {
        c ^= max(uint(int(id) >> (u & 31)), c);
        { precise uint t = uint(int(max((floor(65536.0)), (trunc((float(a & 0xFFFF) * 0.25)))))); d ^= t; }
        c += ((((v + c) ^ (c * 597897469u)) & 1) == 0 ? uniforms[v & 3].w : max(c, id));
        array[id & 3] = ((((c & c) ^ (c << (a & 31))) & 1) == 0 ? (c - 31u) : (d << (2584474505u & 31)));
      }
    } else {
      { precise uint t = uint(min(float(id), (2.5e9 - 3.25))); b = t; }
      [branch] if (((v + v) & 3) != (u & 3)) {
        { precise uint t = ((abs(min(asfloat(a), 0.5))) == ((asfloat(a) - 1e30) * min(float(int(d)), float(int(b))) + max(float(a), float(int(id)))) ? a : 1u); d += t; }
      } else {
        { uint t = a; a = b; b = t; }
      }
    }
    b = (d << (64u & 31));
    { precise uint t = (max((2.5e9 + float(id)), float(int(id))) != min((asfloat(u) * (float(c & 0xFFFF) * 0.25) + float(int(c))), (1e-3 + 3.25)) ? id : 488535192u); d ^= t; }
  } else {
    { precise uint t = uint(int(((round(float(d))) * 0.5))); d += t; }
    { precise uint t = asuint(clamp(((float(int(b)) * (float(a & 0xFFFF) * 0.25) + float(a)) * (float(int(c)) + float(a))), -1e30, 1e30)); b ^= t; }
  }
  [branch] if ((typed[u & 63] & 3) != (u & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (((id / (3025963979u | 1)) & 3) != (b & 3)) {
      [branch] if (((max(d, 641u) ^ (id - 1482995145u)) & 1) == 0) {
        [branch] if ((id & 7) < 1) { a ^= uint(max(int((countbits(c))), int(7u))); break; }
      } else {
        u = ((firstbitlow(v)) | 4294967280u);
        u ^= (uniforms[2].z * 2551556183u);
      }
      [branch] if ((~i0) < (u + 1553617156u)) { { precise uint t = (d - max(a, id)); b = t; } continue; }
      [branch] if ((((v << (2057286119u & 31)) ^ uint(max(int(b), int(id)))) & 1) == 0) {
        [branch] if (((source[c % 42].y ^ source[uniforms[0].z % 42].w) & 1) == 0) { b ^= ((countbits(c)) & (u * 2217744447u)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[(a | c) & 3] = ((c < a ? d : a) ^ id);
        v += (((raw.Load((i0 & 63) * 4) ^ (uniforms[3].z % (u | 2))) & 1) == 0 ? (i0 << (u & 31)) : uint(max(int(uniforms[2].z), int(u))));
        { precise uint t = array[(a >> (id & 31)) & 3]; c += t; }
      }
      b ^= ((firstbitlow(c)) < (c + d) ? (c < c ? d : b) : (~c));
    }
    [branch] if ((i0 & 3) != ((v | 504957075u) & 3)) { array[d & 3] = (min(c, 64u) | 4294967280u); break; }
    { precise uint t = a; d = t; }
    [forcecase] switch ((~c) & 7) {
    case 3: {
      [branch] if (int(uint(max(int(id), int(16u)))) < int(((id & 7) < 5 ? d : id))) { break; }
      break;
    }
    case 7: {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        [branch] if ((i1 & 3) != (max(uniforms[2].z, i1) & 3)) { break; }
        b = b;
        [branch] if (((c ^ id) & 1) == 0) { break; }
      } }
      { precise uint t = (asfloat(c) >= (ceil((trunc(float(int(c)))))) ? c : 5u); b += t; }
      break;
    }
    case 2: {
      [branch] if (id < min(a, id)) {
        b = (reversebits((b | 5u)));
      } else {
        [branch] if (uint(int(i0) >> (uniforms[2].z & 31)) < uint(int(u) >> (uniforms[1].z & 31))) { break; }
        array[(id - i0) & 3] = (-typed[b & 63]);
      }
      break;
    }
    }
  } }
  { uint t = a; a = b; b = t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 14) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 29) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
