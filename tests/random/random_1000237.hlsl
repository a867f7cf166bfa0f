cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<uint> slots : register(u1);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((id & 7) < 6) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { precise uint t = (int((a - u)) >= int(raw.Load((u & 63) * 4)) ? (v >> (id & 31)) : u); a += t; }
  [branch] if ((((u ^ 1832355786u) ^ (uint(abs(int(u))))) & 1) == 0) {
    c = (u & 497329754u);
    [forcecase] switch (uint(int(uniforms[0].z) >> (v & 31)) & 7) {
    case 5: {
      v += max((-u), uint(min(int(u), int(3298425359u))));
      [branch] if (min(uniforms[0].z, uniforms[0].z) < (uniforms[0].z + u)) {
        array[(~b) & 3] = id;
        { precise uint t = uint(max(int(array[id & 3]), int(uint(int(c) >> (d & 31))))); c += t; }
        { precise uint t = uint(max(int(((id & 3) != (a & 3) ? c : id)), int((id >= c ? id : a)))); a = t; }
        c += array[uint(max(int(v), int(a))) & 3];
      }
      break;
    }
    case 7:
    case 4: {
      { precise uint t = uint(int(source[d % 42].y) >> (31u & 31)); d = t; }
      [branch] if (int(a) >= int((v >> (c & 31)))) {
        d ^= (uniforms[2].z + 3793733987u);
        c += (((b ^ (id | 2217086432u)) & 1) == 0 ? source[a % 42].y : a);
      }
      break;
    }
    case 2: {
      [branch] if (uniforms[u & 3].w < (uniforms[2].z - v)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 3: {
      b += b;
      break;
    }
    }
    b += (int((id >> (3029454190u & 31))) >= int(v) ? (d >= u ? d : id) : (v + uniforms[1].z));
    [forcecase] switch (array[v & 3] & 7) {
    default:
    case 6: {
      v += (min(u, v) * 2147483648u);
      d ^= source[(firstbitlow(d)) % 42].z;
      break;
    }
    case 5: {
      b += ((d - 2029676126u) % (d | 2));
      [branch] if ((((uniforms[2].z >> (2694015200u & 31)) ^ typed[u & 63]) & 1) == 0) {
        { uint t = d; d = a; a = t; }
        { uint t = a; a = d; d = t; }
        { precise uint t = max((countbits(d)), 7u); a += t; }
      }
      break;
    }
    case 0: {
      v = min((uniforms[3].z & u), uint(int(uniforms[2].z) >> (u & 31)));
      break;
    }
    }
  }
  b += ((d / (3189010658u | 1)) ^ 968815786u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
