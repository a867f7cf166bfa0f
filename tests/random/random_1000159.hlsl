// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b += (uint(int(b) >> (c & 31)) << (c & 31));
  { precise uint t = (uint(max(int(id), int(a))) << (d & 31)); c += t; }
  v ^= (firstbitlow(v));
  b += ((id / (707258724u | 1)) * b);
  b = b;
  { precise uint t = uint(max(min((asfloat(id) + float(b)), float(a)), float(uniforms[2].z))); d ^= t; }
  array[(a >> (c & 31)) & 3] = (int((b - 913865034u)) >= int(uint(int(a) >> (b & 31))) ? uint(int(c) >> (a & 31)) : (uint(abs(int(d)))));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a ^= (uint(abs(int(max(b, b)))));
  v = max(uint(int(v) >> (v & 31)), (v - v));
  [branch] if (int(u) < int((v >= c ? c : id))) {
    [forcecase] switch ((u ^ 31u) & 7) {
    case 5: {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        [branch] if (int(d) < int((int(c) < int(d) ? id : id))) { continue; }
      } }
      break;
    }
    case 4:
    default: {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        { precise uint t = uint((-0.0 - 3.25)); b ^= t; }
        array[uniforms[d & 3].w & 3] = min(max(id, 16777215u), 1785964678u);
        [branch] if ((uniforms[uniforms[1].z & 3].w & 3) != ((v / (i0 | 1)) & 3)) { { precise uint t = min((b - 4181690108u), (a - id)); a ^= t; } break; }
      } }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if (uniforms[u & 3].w >= (u | 2147483647u)) { break; }
      } }
      break;
    }
    case 1: {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        [branch] if (int(uint(min(int(d), int(b)))) < int(min(b, id))) { break; }
        d ^= array[max(a, d) & 3];
        a += (min(c, 503767105u) * (int(c) < int(b) ? d : a));
      } }
      [forcecase] switch (uniforms[uniforms[0].z & 3].w & 7) {
      case 4: {
        d ^= min((countbits(c)), 3911436831u);
        { precise uint t = uint(int(float(u))); a = t; }
        break;
      }
      case 5:
      case 6: {
        { precise uint t = uint(int((min(float(int(id)), float(d)) * float(b)))); d = t; }
        break;
      }
      }
      break;
    }
    case 3: {
      { precise uint t = (b + asuint(clamp((float(d & 0xFFFF) * 0.25), -1e30, 1e30))); c = t; }
      v = uint(int(uint(max(int(v), int(16u)))) >> (min(uniforms[3].z, v) & 31));
      break;
    }
    }
    a += (id >> (4294967280u & 31));
    a += (v / (2993213120u | 1));
    a += b;
  } else {
    d = ((a | 16777215u) + (uint(abs(int(c)))));
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      u += uniforms[2].z;
      c = (firstbitlow((uint(abs(int(a))))));
      { precise uint t = uint((round((floor((float(uniforms[3].z & 0xFFFF) * 0.25)))))); b += t; }
    } }
    v ^= (int((-u)) >= int((((v ^ u) & 1) == 0 ? v : v)) ? v : min(v, 626947041u));
  }
  c += min((v >> (d & 31)), (a * c));
  b += typed[(int(id) < int(b) ? c : a) & 63];
  { precise uint t = uint(int(max(float(a), (asfloat(id) - float(int(c)))))); d += t; }
  [forcecase] switch (d & 7) {
  case 1:
  case 2:
  case 4:
  case 3: {
    v = uniforms[1].z;
    a ^= ((-id) & 455270090u);
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
